# The desktop file, the metainfo and the icons as the build made them.
include(${CMAKE_CURRENT_LIST_DIR}/check_support.cmake)

check_desktop_files("${PACKAGING_DIR}/${APP_ID}.desktop" "${PACKAGING_DIR}/${APP_ID}.metainfo.xml"
  "${PACKAGING_DIR}/icons/hicolor" "${APP_ID}" "${ICON_SIZES}")
file(READ "${PACKAGING_DIR}/${APP_ID}.metainfo.xml" metainfo)
expect_contains("${metainfo}" "<release version=\"${VERSION}\"" "the metainfo")
expect_contains("${metainfo}" "<project_license>GPL-2.0-or-later</project_license>" "the metainfo")
