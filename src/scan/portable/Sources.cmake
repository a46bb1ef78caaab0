# The portable level: plain C++ for any processor, compiled as the rest of
# the library is.
brindle_scan_sources(PortableScan.cpp)
