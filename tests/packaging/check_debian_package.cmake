# Builds the Debian packages of the build folder, checks their contents and dependencies, and
# runs the unpacked programs: from their installed places they find the PDF text helper, report
# the version and install plug-ins into the per-user folder.
include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
run(cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB app_deb "${WORK_DIR}/vellumark_*.deb")
file(GLOB sdk_deb "${WORK_DIR}/vellumark-dev_*.deb")
list(LENGTH app_deb app_count)
list(LENGTH sdk_deb sdk_count)
if(NOT app_count EQUAL 1 OR NOT sdk_count EQUAL 1)
  message(FATAL_ERROR "expected one vellumark and one vellumark-dev package: ${app_deb} ${sdk_deb}")
endif()

# The application's package.
run(dpkg-deb -f "${app_deb}" Package Version Depends OUTPUT_VARIABLE fields)
expect_contains("${fields}" "Package: vellumark\n" "the package's fields")
expect_contains("${fields}" "Version: ${VERSION}\n" "the package's fields")
foreach(dependency libqt6widgets6 libqt6svg6 libqt6gui6 libcurl4 libpoppler-cpp libzip4 libbibutils8 libxml2
                   fonts-noto-color-emoji ca-certificates fonts-wqy-microhei)
  expect_contains("${fields}" "${dependency}" "the package's dependencies")
endforeach()
expect_lacks("${fields}" "-dev" "the package's dependencies")
run(dpkg-deb -f "${app_deb}" Recommends OUTPUT_VARIABLE recommends)
expect_contains("${recommends}" "fonts-lohit-deva" "the package's recommendations")

run(dpkg-deb -c "${app_deb}" OUTPUT_VARIABLE contents)
set(installed
  ./usr/bin/vellumark ./usr/bin/vellumark-cli ./usr/libexec/vellumark/vellumark-pdftext
  ./usr/share/applications/${APP_ID}.desktop ./usr/share/metainfo/${APP_ID}.metainfo.xml
  ./usr/share/doc/vellumark/copyright)
foreach(size ${ICON_SIZES})
  list(APPEND installed ./usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(path ${installed})
  expect_contains("${contents}" " ${path}\n" "the package")
endforeach()
expect_lacks("${contents}" "./usr/include" "the package")
expect_lacks("${contents}" "./usr/bin/plugins" "the package")

# The SDK's package.
run(dpkg-deb -f "${sdk_deb}" Package Version Depends OUTPUT_VARIABLE sdk_fields)
expect_contains("${sdk_fields}" "Package: vellumark-dev\n" "the SDK package's fields")
expect_contains("${sdk_fields}" "Version: ${VERSION}\n" "the SDK package's fields")
expect_contains("${sdk_fields}" "qt6-base-dev" "the SDK package's dependencies")
run(dpkg-deb -c "${sdk_deb}" OUTPUT_VARIABLE sdk_contents)
expect_contains("${sdk_contents}" "/usr/include/vellumark/plugin.h\n" "the SDK package")
expect_contains("${sdk_contents}" "/usr/share/doc/vellumark-dev/copyright\n" "the SDK package")
expect_contains("${sdk_contents}" "/cmake/Vellumark/VellumarkConfig.cmake\n" "the SDK package")

# The unpacked application.
set(root "${WORK_DIR}/root")
run(dpkg-deb -x "${app_deb}" "${root}")
check_desktop_files("${root}/usr/share/applications/${APP_ID}.desktop"
  "${root}/usr/share/metainfo/${APP_ID}.metainfo.xml"
  "${root}/usr/share/icons/hicolor" "${APP_ID}" "${ICON_SIZES}")

set(cli "${root}/usr/bin/vellumark-cli")
set(user_env ${CMAKE_COMMAND} -E env --unset=VELLUMARK_PDFTEXT --unset=VELLUMARK_PLUGIN_DIR
  XDG_CONFIG_HOME=${WORK_DIR}/config XDG_DATA_HOME=${WORK_DIR}/data)
run(${user_env} "${cli}" --version OUTPUT_VARIABLE version_line)
if(NOT version_line STREQUAL "vellumark-cli ${VERSION}\n")
  message(FATAL_ERROR "vellumark-cli --version printed '${version_line}'")
endif()

run("${MAKE_PDF}" "${WORK_DIR}/paper.pdf" 1 2)
run(${user_env} "${cli}" refs "${WORK_DIR}/paper.pdf" OUTPUT_VARIABLE references)
expect_contains("${references}" "\"doi\":\"10.1002/jr.2.x\"" "the references read by the helper")

run(${user_env} "${cli}" plugins install "${PLUGIN_PACKAGE}")
if(NOT EXISTS "${WORK_DIR}/data/Vellumark/plugins/biorxiv/manifest.json")
  message(FATAL_ERROR "the plug-in is not in the per-user folder ${WORK_DIR}/data/Vellumark/plugins")
endif()
if(EXISTS "${root}/usr/bin/plugins")
  message(FATAL_ERROR "the installed program made a plug-in folder beside itself")
endif()
