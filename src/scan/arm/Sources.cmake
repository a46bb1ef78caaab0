# The NEON level of 64-bit Arm, which every aarch64 processor can run. Only
# for little-endian aarch64 (the level counts vector lanes from the lowest
# bits); a big-endian build keeps the portable level.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  if(CMAKE_CXX_BYTE_ORDER STREQUAL "LITTLE_ENDIAN")
    brindle_scan_sources(NeonScan.cpp DEFINITIONS BRINDLE_ARM_NEON=1)
  endif()
endif()
