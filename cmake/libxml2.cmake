# libxml2 is Debian's: its source package, security patches applied, which
# scripts/setup.sh unpacks into the build tree. Every build (native, both
# mingw targets, fuzzing) compiles the same few files from it: the HTML
# parser and the tree it builds, with nothing that reads files, talks to the
# network, converts charsets through iconv or starts threads. KIV gives the
# parser UTF-8 that it has converted itself, and parses one page at a time.
set(KIV_LIBXML2_SOURCE "${CMAKE_SOURCE_DIR}/build/third_party/libxml2" CACHE PATH
    "Unpacked Debian libxml2 source package")
if(NOT EXISTS "${KIV_LIBXML2_SOURCE}/HTMLparser.c")
  message(FATAL_ERROR "libxml2 source not found in ${KIV_LIBXML2_SOURCE}; run scripts/setup.sh")
endif()

# The version header, with only the parts KIV compiles switched on.
file(STRINGS "${KIV_LIBXML2_SOURCE}/configure.ac" KIV_LIBXML2_VERSION_LINES REGEX "^m4_define\\(\\[MAJOR_VERSION|MINOR_VERSION|MICRO_VERSION")
foreach(part MAJOR MINOR MICRO)
  string(REGEX MATCH "${part}_VERSION\\], *\\[?([0-9]+)" _ "${KIV_LIBXML2_VERSION_LINES}")
  set(LIBXML_${part}_VERSION ${CMAKE_MATCH_1})
endforeach()
set(VERSION "${LIBXML_MAJOR_VERSION}.${LIBXML_MINOR_VERSION}.${LIBXML_MICRO_VERSION}")
math(EXPR LIBXML_VERSION_NUMBER "${LIBXML_MAJOR_VERSION} * 10000 + ${LIBXML_MINOR_VERSION} * 100 + ${LIBXML_MICRO_VERSION}")
set(LIBXML_VERSION_EXTRA "-kiv")
foreach(feature TRIO THREADS THREAD_ALLOC OUTPUT PUSH READER PATTERN WRITER SAX1 FTP HTTP VALID LEGACY
        C14N CATALOG DOCB XPATH XPTR XINCLUDE ICONV ICU ISO8859X DEBUG MEM_DEBUG RUN_DEBUG REGEXPS
        SCHEMAS SCHEMATRON MODULES ZLIB LZMA)
  set(WITH_${feature} 0)
endforeach()
set(WITH_TREE 1)
set(WITH_HTML 1)
set(MODULE_EXTENSION "")
set(KIV_LIBXML2_CONFIG "${CMAKE_BINARY_DIR}/libxml2-config")
configure_file("${KIV_LIBXML2_SOURCE}/include/libxml/xmlversion.h.in"
               "${KIV_LIBXML2_CONFIG}/libxml/xmlversion.h" @ONLY)
# The few facts of the C library the chosen files ask after; all three
# compilers' libraries have them. Written only when it changes, so that a
# new configure does not compile libxml2 again.
file(CONFIGURE OUTPUT "${KIV_LIBXML2_CONFIG}/config.h" @ONLY CONTENT [=[
/* Written by cmake/libxml2.cmake for KIV's build. */
#define HAVE_CTYPE_H 1
#define HAVE_ERRNO_H 1
#define HAVE_FLOAT_H 1
#define HAVE_LIMITS_H 1
#define HAVE_MATH_H 1
#define HAVE_STDARG_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_TIME_H 1
#define HAVE_VA_COPY 1
#define XML_SYSCONFDIR "/etc"
]=])

add_library(kiv_libxml2 STATIC
  ${KIV_LIBXML2_SOURCE}/HTMLparser.c ${KIV_LIBXML2_SOURCE}/HTMLtree.c ${KIV_LIBXML2_SOURCE}/tree.c ${KIV_LIBXML2_SOURCE}/parser.c
  ${KIV_LIBXML2_SOURCE}/parserInternals.c ${KIV_LIBXML2_SOURCE}/SAX2.c ${KIV_LIBXML2_SOURCE}/xmlIO.c
  ${KIV_LIBXML2_SOURCE}/xmlstring.c ${KIV_LIBXML2_SOURCE}/dict.c ${KIV_LIBXML2_SOURCE}/hash.c
  ${KIV_LIBXML2_SOURCE}/buf.c ${KIV_LIBXML2_SOURCE}/encoding.c ${KIV_LIBXML2_SOURCE}/error.c
  ${KIV_LIBXML2_SOURCE}/globals.c ${KIV_LIBXML2_SOURCE}/threads.c ${KIV_LIBXML2_SOURCE}/xmlmemory.c
  ${KIV_LIBXML2_SOURCE}/chvalid.c ${KIV_LIBXML2_SOURCE}/entities.c ${KIV_LIBXML2_SOURCE}/uri.c
  ${KIV_LIBXML2_SOURCE}/list.c ${KIV_LIBXML2_SOURCE}/valid.c)
target_include_directories(kiv_libxml2 PRIVATE "${KIV_LIBXML2_CONFIG}" "${KIV_LIBXML2_SOURCE}")
target_include_directories(kiv_libxml2 SYSTEM BEFORE PUBLIC "${KIV_LIBXML2_CONFIG}" "${KIV_LIBXML2_SOURCE}/include")
target_compile_definitions(kiv_libxml2 PUBLIC LIBXML_STATIC)
target_compile_options(kiv_libxml2 PRIVATE -w)
