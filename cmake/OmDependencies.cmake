# Every dependency comes from the distribution's -dev packages.
find_package(Qt6 6.4 REQUIRED COMPONENTS
    Core Gui Widgets Network WebSockets WebEngineCore WebEngineWidgets
    Multimedia MultimediaWidgets Svg SvgWidgets OpenGL OpenGLWidgets
    StateMachine PrintSupport Core5Compat Concurrent Test HttpServer LinguistTools)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
    libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(LIBCRYPT REQUIRED IMPORTED_TARGET libxcrypt)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
find_package(QuaZip-Qt6 REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
