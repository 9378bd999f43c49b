# Fails when BINARY, the desktop application, needs libcurl, libzip or libcrypto (or the TLS
# libraries behind them) at its start instead of opening them when it first needs them.
execute_process(COMMAND ldd ${BINARY} OUTPUT_VARIABLE libs RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${BINARY}")
endif()
foreach(lib libcurl libzip libcrypto libssl libgnutls)
  if(libs MATCHES "${lib}[.]so")
    message(FATAL_ERROR "${BINARY} needs ${lib} at its start:\n${libs}")
  endif()
endforeach()
if(NOT libs MATCHES "libQt6Widgets")
  message(FATAL_ERROR "ldd output of ${BINARY} does not look like the application:\n${libs}")
endif()
