// Stands in front of libjpeg's jpeglib.h in the Windows build.
//
// JUCE includes jpeglib.h inside a namespace of its own and then names that
// namespace's `boolean`. libjpeg's Windows configuration leaves the type out
// when <rpcndr.h> (pulled in by <windows.h>) has already declared it globally,
// so the namespace would have none; this makes the global one visible there.
// Both are `unsigned char`, so the library's interface is unchanged.
#ifdef __RPCNDR_H__
typedef ::boolean boolean;
#endif

#include_next <jpeglib.h>
