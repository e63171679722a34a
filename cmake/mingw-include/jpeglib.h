/* Shim for JUCE's juce_JPEGLoader.cpp on MinGW: JUCE includes <jpeglib.h> inside
   namespace juce::jpeglibNamespace and then does `using jpeglibNamespace::boolean;`.
   libjpeg-turbo's Windows jconfig.h skips its `typedef unsigned char boolean;` when
   <rpcndr.h> (pulled in by <windows.h>) was already read, so the name would only be global.
   Re-declare it (same type: unsigned char, matching the library's ABI) in the current scope. */
#ifndef QUORVELLA_MINGW_JPEGLIB_H
#define QUORVELLA_MINGW_JPEGLIB_H
typedef unsigned char boolean;
#include_next <jpeglib.h>
#endif
