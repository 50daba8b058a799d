"""Imports the module and shows its version; trading examples arrive with the stock trading work."""
import _vorel_qon

print("_vorel_qon", _vorel_qon.version())
print("trading against the bundled fake gateway is not wired up yet")
