# The Debian packages, made by `cpack -G DEB` in the build folder:
#   vellumark      the application, vellumark-cli, the PDF text helper and the desktop files
#   vellumark-dev  the plug-in SDK (headers and the CMake package for find_package(Vellumark))
# Library dependencies come from dpkg-shlibdeps; the ones below are those the programs need but
# do not link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellumark)
set(CPACK_PACKAGE_VENDOR "The Vellumark developers")
# CPack's own default summary, so that it prefixes no description: each package's description
# brings its own first line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_CONTACT "Vellumark developers <developers@vellumark.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app sdk)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")

set(CPACK_DEBIAN_APP_PACKAGE_NAME vellumark)
set(CPACK_DEBIAN_APP_PACKAGE_SHLIBDEPS ON)
# The emoji of the results table, the certificates that every HTTPS download is verified against,
# and a font with the glyphs of the default language, Chinese (also Japanese and Korean).
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS
    "fonts-noto-color-emoji, ca-certificates, fonts-wqy-microhei | fonts-noto-cjk")
# Opening PDFs, folders and web pages through the desktop's handlers; the Hindi interface's glyphs.
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "xdg-utils, fonts-lohit-deva | fonts-noto-core")
# The first line of a description is the package's synopsis.
set(CPACK_COMPONENT_APP_DESCRIPTION "${PROJECT_DESCRIPTION}
Paste DOIs or titles: every DOI goes through a chain of ten open-access services until \
one yields a real PDF. Vellumark also shows a paper's metadata and references, and comes \
with vellumark-cli for scripted use.")

set(CPACK_DEBIAN_SDK_PACKAGE_NAME vellumark-dev)
set(CPACK_DEBIAN_SDK_PACKAGE_SECTION libdevel)
# What find_package(Vellumark) finds in turn.
set(CPACK_DEBIAN_SDK_PACKAGE_DEPENDS "cmake, qt6-base-dev, nlohmann-json3-dev")
set(CPACK_COMPONENT_SDK_DESCRIPTION "Plug-in SDK for Vellumark
Headers and the CMake package to build download-source plug-ins for Vellumark with \
find_package(Vellumark).")

include(CPack)
