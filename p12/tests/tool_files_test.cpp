// Files written by the openssl command (current defaults and -legacy) and by Python's cryptography
// package, made fresh for each run.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "p12/pfx.hpp"
#include "test_support.hpp"

using p12test::Bytes;
using vorel::p12::Pfx;
using vorel::p12::view;

namespace {

const char* kPassword = "s3cret-pw";
const char* kUnicodePassword = "p\xc3\xa4ssw\xc3\xb6rd\xe5\xaf\x86\xf0\x9f\x94\x91";

class ToolFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("p12-tool-files-" + std::to_string(::getpid()));
    const std::string cmd = "python3 '" P12_MAKE_FILES_SCRIPT "' '" + dir_.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  static Bytes read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // The decrypted key is the same RSA key as the one the file was made from.
  static bool same_key(const vorel::p12::SecretBytes& pkcs8, const Bytes& expected) {
    const unsigned char* p = pkcs8.data();
    EVP_PKEY* got = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(pkcs8.size()));
    p = expected.data();
    EVP_PKEY* want = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(expected.size()));
    const bool same = got && want && EVP_PKEY_eq(got, want) == 1;
    EVP_PKEY_free(got);
    EVP_PKEY_free(want);
    return same;
  }

  static std::filesystem::path dir_;
};
std::filesystem::path ToolFiles::dir_;

}  // namespace

TEST_F(ToolFiles, EveryFileGivesItsKeyAndCertificates) {
  struct Case {
    const char* file;
    const char* password;
    bool with_ca;
    bool plain_certs = false;  // certificates in a data content (-nomac writes them so too)
  };
  const Case cases[] = {
      {"openssl-modern.p12", kPassword, false},
      {"openssl-legacy.p12", kPassword, false},
      {"openssl-aes128-aes192.p12", kPassword, false},
      {"openssl-3des.p12", kPassword, false},
      {"openssl-plain-certs.p12", kPassword, false, true},
      {"openssl-nomac.p12", kPassword, false, true},
      {"openssl-chain.p12", kPassword, true},
      {"openssl-unicode.p12", kUnicodePassword, false},
      {"openssl-legacy-unicode.p12", kUnicodePassword, false},
      {"openssl-empty-password.p12", "", false},
      {"py-best.p12", kPassword, true},
      {"py-3des.p12", kPassword, false},
      {"py-aes256.p12", kPassword, false},
  };
  const Bytes cert = read("cert.der"), ca = read("ca.der"), key = read("key.der");
  ASSERT_FALSE(cert.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = read(c.file);
    auto pfx = Pfx::parse(view(file));
    ASSERT_TRUE(pfx) << pfx.error().detail;
    auto certs = pfx.value().certificates(c.password);
    ASSERT_TRUE(certs) << certs.error().detail;
    ASSERT_GE(certs.value().size(), 1u);
    EXPECT_EQ(certs.value()[0], cert);
    if (c.with_ca) {
      ASSERT_EQ(certs.value().size(), 2u);
      EXPECT_EQ(certs.value()[1], ca);
    }
    auto keys = pfx.value().private_keys(c.password);
    ASSERT_TRUE(keys) << keys.error().detail;
    ASSERT_EQ(keys.value().size(), 1u);
    EXPECT_TRUE(same_key(keys.value()[0], key));

    // The usual layout encrypts the certificates, so a wrong password fails the walk; with plain
    // certificates only the key goes missing.
    auto wrong = pfx.value().private_keys("not the password");
    if (c.plain_certs) {
      ASSERT_TRUE(wrong);
      EXPECT_TRUE(wrong.value().empty());
    } else {
      EXPECT_FALSE(wrong);
    }
  }
}
