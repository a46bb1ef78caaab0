# Runs one fuzz target on a scratch copy of its seed corpus and reports its
# final figures; fails when the target finds a crash, a leak, a sanitizer
# report or a mismatch.
#
#   cmake -DFUZZER=<program> -DCORPUS=<seed dir> -DDICT=<dictionary>
#         -DWORK=<scratch dir> (-DSECONDS=<n> | -DRUNS=<n>) -P RunFuzzer.cmake
#
# The scratch directory keeps what earlier runs found; the seeds are copied
# into it each time, so the committed corpus never changes.

foreach(required FUZZER CORPUS DICT WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "RunFuzzer.cmake needs -D${required}=...")
  endif()
endforeach()

if(DEFINED SECONDS)
  set(limit -max_total_time=${SECONDS})
elseif(DEFINED RUNS)
  set(limit -runs=${RUNS})
else()
  message(FATAL_ERROR "RunFuzzer.cmake needs -DSECONDS=... or -DRUNS=...")
endif()

get_filename_component(name ${FUZZER} NAME)
set(corpus ${WORK}/corpus)
set(artifacts ${WORK}/artifacts/)
set(log ${WORK}/fuzz.log)
file(MAKE_DIRECTORY ${corpus} ${artifacts})
file(COPY ${CORPUS}/ DESTINATION ${corpus})

message(STATUS "${name}: ${limit}, log in ${log}")
execute_process(
  COMMAND ${FUZZER} ${limit} -dict=${DICT} -print_final_stats=1
          -artifact_prefix=${artifacts} ${corpus}
  RESULT_VARIABLE result
  OUTPUT_FILE ${log}
  ERROR_FILE ${log})

if(NOT result EQUAL 0)
  # The log's last lines hold the report; they are printed as they stand,
  # since fuzzer output is no well-formed CMake list.
  execute_process(COMMAND tail -n 40 ${log})
  message(FATAL_ERROR "${name} failed (${result}); the input that did it is under ${artifacts}")
endif()

# The closing status line carries the run count and the coverage (cov:, ft:).
file(STRINGS ${log} done REGEX "DONE +cov:")
file(STRINGS ${log} stats REGEX "^stat::")
list(JOIN stats "\n  " stats)
message("${name}: ${done}\n  ${stats}")
