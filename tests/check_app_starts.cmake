# Starts the real application offscreen with a private settings folder, lets it run for a few
# seconds and ends it: it must still be running then (not crashed or quit) and must have written
# its settings file, which the window does while it is built.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/config)
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
set(ENV{VELLUMARK_PLUGIN_DIR} ${WORK_DIR}/plugins)
execute_process(COMMAND timeout -s TERM 4 ${APP} RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 124)
  message(FATAL_ERROR "vellumark ended by itself (status ${rc}) instead of running:\n${out}${err}")
endif()
if(NOT EXISTS ${WORK_DIR}/config/Vellumark/config.json)
  message(FATAL_ERROR "vellumark did not write its settings file")
endif()
file(READ ${WORK_DIR}/config/Vellumark/config.json settings)
if(NOT settings MATCHES "\"theme\": \"dark\"")
  message(FATAL_ERROR "the settings file lacks the theme:\n${settings}")
endif()
