# Fails when a QLatin1String, QLatin1StringView, QLatin1Char or ""_L1 is made
# from a literal holding a byte above 0x7F. Sources are UTF-8: such a literal
# read as Latin-1 is other characters, so a comparison with it never matches
# (男 would read as three accented letters). Chinese text goes through
# QStringLiteral or u"" instead.
#
# Usage: cmake -DDIRS=dir1:dir2 -P CheckLatin1Literals.cmake
# Looks at *.cpp, *.cc, *.h and *.hpp below each folder; lists every offender.

if(NOT DIRS)
  message(FATAL_ERROR "DIRS not given")
endif()
string(REPLACE ":" ";" dirs "${DIRS}")
set(literal "(\"[^\"\n]*\"|'[^'\n]*')")
set(patterns
  "QLatin1(String|StringView|Char)[ \t]*[({][ \t]*(u8)?${literal}"
  "${literal}_L1")
set(found 0)
foreach(dir IN LISTS dirs)
  file(GLOB_RECURSE files "${dir}/*.cpp" "${dir}/*.cc" "${dir}/*.h" "${dir}/*.hpp")
  foreach(file IN LISTS files)
    file(READ "${file}" text)
    foreach(pattern IN LISTS patterns)
      string(REGEX MATCHALL "${pattern}" matches "${text}")
      foreach(match IN LISTS matches)
        # A byte of 0x80 or above: a hex digit 8-f at an even position.
        string(HEX "${match}" hex)
        if(hex MATCHES "^([0-7][0-9a-f])*[89a-f]" OR match MATCHES "\\\\x[89a-fA-F]")
          message("${file}: ${match}")
          math(EXPR found "${found} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} Latin-1 literal(s) with non-ASCII text: use QStringLiteral or u\"\" for them")
endif()
