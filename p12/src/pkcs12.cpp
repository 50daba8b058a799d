// The PKCS#12 reader lives here.
