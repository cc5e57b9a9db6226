# cmake -DPROGRAM=... -DARGS=a;b -DEXPECT=regex [-DREFUSE=regex] -P expect.cmake: runs PROGRAM under wine and
# passes when it exits 0 and its output matches EXPECT (and not REFUSE).
execute_process(COMMAND wine ${PROGRAM} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT code EQUAL 0)
    message(FATAL_ERROR "exit code ${code}")
endif()
if(NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "the output does not show ${EXPECT}")
endif()
if(DEFINED REFUSE AND out MATCHES "${REFUSE}")
    message(FATAL_ERROR "the output shows ${REFUSE}")
endif()
