# The x86-64 levels, each unit compiled for its own instruction sets; the
# processor is asked at start-up which of them it may run.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  brindle_scan_sources(Sse42Scan.cpp OPTIONS -msse4.2 -mssse3
                       DEFINITIONS BRINDLE_X86_VECTORS=1)
  brindle_scan_sources(Avx2Scan.cpp OPTIONS -mavx2)
endif()
