# Helpers of the packaging checks (cmake -P scripts).

# Runs a command; a failure ends the check with its output. OUTPUT_VARIABLE <var> keeps what it
# printed.
function(run)
  cmake_parse_arguments(RUN "" "OUTPUT_VARIABLE" "" ${ARGN})
  execute_process(COMMAND ${RUN_UNPARSED_ARGUMENTS}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${RUN_UNPARSED_ARGUMENTS}")
    message(FATAL_ERROR "failed (${rc}): ${shown}\n${out}${err}")
  endif()
  if(RUN_OUTPUT_VARIABLE)
    set(${RUN_OUTPUT_VARIABLE} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_contains text wanted what)
  string(FIND "${text}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what} lacks '${wanted}':\n${text}")
  endif()
endfunction()

function(expect_lacks text unwanted what)
  string(FIND "${text}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what} has '${unwanted}':\n${text}")
  endif()
endfunction()

# The desktop file and the metainfo pass their validators (no network: the screenshots are not
# fetched), and the icons of the hicolor theme under ICON_DIR are PNGs of their folder's size.
function(check_desktop_files desktop_file metainfo_file icon_dir app_id sizes)
  run(desktop-file-validate "${desktop_file}")
  run(appstreamcli validate --no-net --no-color "${metainfo_file}")
  foreach(size ${sizes})
    set(icon "${icon_dir}/${size}x${size}/apps/${app_id}.png")
    if(NOT EXISTS "${icon}")
      message(FATAL_ERROR "no ${size} px icon: ${icon}")
    endif()
    file(READ "${icon}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 dimensions) # width and height, 4 bytes each, big-endian
    string(SUBSTRING "${dimensions}" 0 8 width_hex)
    string(SUBSTRING "${dimensions}" 8 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
      message(FATAL_ERROR "${icon} is no ${size}x${size} PNG (${signature}, ${width}x${height})")
    endif()
  endforeach()
endfunction()
