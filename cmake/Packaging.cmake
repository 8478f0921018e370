# Installation and the Debian package. `cmake --install build --prefix P`
# puts orvana and orvana-cli in P/bin, the desktop entry, icon and AppStream
# metainfo under P/share; `cpack --config build/CPackConfig.cmake` (run in
# build/) makes orvana_<version>_<arch>.deb.
include(GNUInstallDirs)
install(TARGETS orvana-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvana)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORVANA_SUPPORT_ADDRESS}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Animated, word-timed captions for videos")
set(CPACK_PACKAGE_DESCRIPTION
  "Orvana listens to the speech in a video on this computer, writes captions with every word timed, animates them in one of eight styles and exports a captioned MP4 or SRT/WebVTT files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The shared libraries (FFmpeg, Qt, ICU, Cairo, PocketSphinx, …) come from
# dpkg-shlibdeps; what is only opened at run time is listed by hand: the QML
# modules and Qt plugins the views load, the speech model, the English word
# list that says which recognised words take capitals, the face detector's
# cascades, the fonts the caption
# styles name, and the SVG loader for the icons. The window's accessibility
# builds on Qt Quick's private classes, whose binary interface holds for one
# Qt version only: Debian names it qt6-declarative-abi.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-declarative-abi (= ${Qt6Quick_VERSION}), qml6-module-qtqml, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-dialogs, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtmultimedia, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes, qml6-module-qt-labs-platform, qml6-module-qt-labs-folderlistmodel, libqt6svg6, qt6-qpa-plugins, pocketsphinx-en-us, pocketsphinx, sphinxtrain, opencv-data, wamerican, fonts-inter, fonts-lato, fonts-beteckna, fonts-urw-base35, fonts-comic-neue, fonts-yusei-magic, fonts-courier-prime, fonts-dejavu-core, fonts-noto-core, shared-mime-info")
# The window's own translations are inside the program; Qt's, for its
# standard buttons and dialogs, come from qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils, qt6-translations-l10n")
include(CPack)
