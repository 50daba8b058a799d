import os
import sys

# The fake gateway lives at the top of the tree.
sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
