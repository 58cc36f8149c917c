# System libraries Quorvel links besides JUCE. All come from Debian packages
# (tools/setup.sh installs them).
find_package(PkgConfig REQUIRED)

# Debian's JUCE has its bundled codecs stripped; the system ones are linked instead.
pkg_check_modules(QUORVEL_CODECS REQUIRED IMPORTED_TARGET
  libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)

pkg_check_modules(QUORVEL_SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(QUORVEL_FFTW REQUIRED IMPORTED_TARGET fftw3f)

# MP3 is decoded by libmpg123 (engine/io/Mpg123AudioFormat); JUCE's own MP3 decoder is not built.
pkg_check_modules(QUORVEL_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Outside XML (edits, DAWproject, presets, settings) is read with libexpat.
pkg_check_modules(QUORVEL_EXPAT REQUIRED IMPORTED_TARGET expat)

find_package(Threads REQUIRED)
