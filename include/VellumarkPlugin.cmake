# Helpers for building a Vellumark plug-in, in the application's tree and with
# find_package(Vellumark) alike.
#
#   vellumark_add_plugin(<target> <sources>...)
#     A code module named "plugin" (plugin.so, plugin.dll, plugin.dylib) against the SDK.
#   vellumark_package_plugin(<target> MANIFEST <manifest.json> OUTPUT <file.vmp> [FILES ...])
#     Builds the installable package: a ZIP archive with manifest.json, the module and FILES at
#     its root.

function(vellumark_add_plugin target)
  add_library(${target} MODULE ${ARGN})
  target_link_libraries(${target} PRIVATE Vellumark::sdk)
  set(suffix ${CMAKE_SHARED_MODULE_SUFFIX})
  if(APPLE)
    set(suffix ".dylib")
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME plugin PREFIX "" SUFFIX "${suffix}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

function(vellumark_package_plugin target)
  cmake_parse_arguments(PKG "" "MANIFEST;OUTPUT" "FILES" ${ARGN})
  if(NOT PKG_MANIFEST OR NOT PKG_OUTPUT)
    message(FATAL_ERROR "vellumark_package_plugin needs MANIFEST and OUTPUT")
  endif()
  get_filename_component(manifest "${PKG_MANIFEST}" ABSOLUTE)
  get_filename_component(output "${PKG_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(staging "${CMAKE_CURRENT_BINARY_DIR}/${target}_package")
  set(members manifest.json $<TARGET_FILE_NAME:${target}>)
  set(copy_files)
  foreach(extra ${PKG_FILES})
    get_filename_component(extra_path "${extra}" ABSOLUTE)
    get_filename_component(extra_name "${extra}" NAME)
    list(APPEND copy_files COMMAND ${CMAKE_COMMAND} -E copy "${extra_path}" "${staging}/")
    list(APPEND members "${extra_name}")
  endforeach()
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${staging}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${staging}"
    COMMAND ${CMAKE_COMMAND} -E copy "${manifest}" "${staging}/manifest.json"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> "${staging}/"
    ${copy_files}
    COMMAND ${CMAKE_COMMAND} -E chdir "${staging}"
      ${CMAKE_COMMAND} -E tar cf "${output}" --format=zip ${members}
    DEPENDS ${target} "${manifest}" ${PKG_FILES}
    COMMENT "Packaging plug-in ${PKG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target}_vmp ALL DEPENDS "${output}")
endfunction()
