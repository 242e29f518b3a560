#include "phonology/PhoneticTables.h"

#include "base/comm/Unit_Comm.h"

#include <QSet>

#include <algorithm>

namespace lirra::phonology {

namespace {

// Vowel letters: 71 entries (U+025A appears twice): plain vowels, superscript
// vowels (U+F1xx are private-use letters of the IPA font), apical vowels, and
// ı I Y.
constexpr char16_t kVowelLetters[] = {
    u'\u0069', u'\u026A', u'\u0065', u'\u1D07', u'\u025B', u'\u00E6', u'\u0061', u'\u0079',
    u'\u028F', u'\u00F8', u'\u0153', u'\u0276', u'\u0268', u'\u1D7B', u'\u0258', u'\u0259',
    u'\u025A', u'\u025C', u'\u0250', u'\u1D00', u'\u0289', u'\u0275', u'\u025E', u'\u026F',
    u'\u0264', u'\u028C', u'\u0251', u'\u0075', u'\u028A', u'\u006F', u'\u0254', u'\u0252',
    // superscript vowels
    u'\u2071', u'\u1DA6', u'\u1D49', u'\u1D31', u'\u1D4B', u'\u1D46', u'\u1D43', u'\u02B8',
    u'\uF1B4', u'\uF1AB', u'\uF1AD', u'\uF1AE', u'\u1DA4', u'\u1DA7', u'\uF1A3', u'\u1D4A',
    u'\u025A', u'\u1D9F', u'\u1D44', u'\u1D2C', u'\u1DB6', u'\u1DB1', u'\uF1A4', u'\u1D5A',
    u'\uF1B5', u'\u1DBA', u'\u1D45', u'\u1D58', u'\u1DB7', u'\u1D52', u'\u1D53', u'\u1D9B',
    // apical vowels
    u'\u027F', u'\u0285', u'\u02AE', u'\u02AF',
    u'\u0131', u'\u0049', u'\u0059',
};

// Vowel diacritics: 24 entries (U+032E twice); U+0329 and U+030D are the syllabic marks.
constexpr char16_t kVowelDiacritics[] = {
    u'\u0329', u'\u030D', u'\u0303', u'\u02D0', u'\u0306', u'\u032E', u'\u0330', u'\u0324',
    u'\u0308', u'\u031D', u'\u031E', u'\u0339', u'\u031C', u'\u0318', u'\u0319', u'\u031F',
    u'\u0320', u'\u02DE', u'\u033D', u'\u02E4', u'\u02D1', u'\u0331', u'\u032E', u'\u0325',
};

constexpr char16_t kSyllabicMarks[] = {u'\u0329', u'\u030D'};
constexpr char16_t kNonSyllabicChar = u'\u032F';

// ⁿ ᵐ ᵑ ˡ ʳ
constexpr char16_t kPreInitialMarks[] = {u'\u207F', u'\u1D50', u'\u1D51', u'\u02E1', u'\u02B3'};

// Initial modifiers: 28 entries. The three two-character entries are kept for
// completeness; modifiers are looked up one character at a time, so they
// never match.
constexpr const char16_t* kInitialModifiers[] = {
    u"\u02B0", u"\u0329", u"\u02B7", u"\u02B2", u"\u02E0", u"\u1D5B", u"\u1DA3",
    u"\u02B0\u02B7", u"\u02B0\u02B2", u"\u02B0\u1D5B",
    u"\u02B1", u"\u030D", u"\u0303", u"\u02D0", u"\u0325", u"\u030A", u"\u02BC", u"\u032C",
    u"\u0324", u"\u0330", u"\u033C", u"\u02E4", u"\u032A", u"\u033A", u"\u033B", u"\u207F",
    u"\u02E1", u"\u031A",
};

// Unit initials: 43 two-character sequences that are one initial (either letter case).
constexpr const char16_t* kUnitInitials[] = {
    u"ts", u"t\u0255", u"t\u0283", u"dz", u"d\u0292", u"d\u0291", u"t\u0282", u"d\u0290",
    u"d\u00F0", u"t\u03B8",
    // aspirated: p t ʈ ȶ c k q s ɕ ʃ ʂ θ b d ɖ ȡ ɟ ɡ ɢ ð z ʒ ʐ ʑ ʷ w j + ʰ
    u"p\u02B0", u"t\u02B0", u"\u0288\u02B0", u"\u0236\u02B0", u"c\u02B0", u"k\u02B0",
    u"q\u02B0", u"s\u02B0", u"\u0255\u02B0", u"\u0283\u02B0", u"\u0282\u02B0",
    u"\u03B8\u02B0", u"b\u02B0", u"d\u02B0", u"\u0256\u02B0", u"\u0221\u02B0",
    u"\u025F\u02B0", u"\u0261\u02B0", u"\u0262\u02B0", u"\u00F0\u02B0", u"z\u02B0",
    u"\u0292\u02B0", u"\u0290\u02B0", u"\u0291\u02B0", u"\u02B7\u02B0", u"w\u02B0",
    u"j\u02B0",
    u"\u030A\u02B0", u"\u0325\u02B0",
    // voiceless ŋ ɲ ɳ ɭ
    u"\u014B\u030A", u"\u0272\u030A", u"\u0273\u030A", u"\u026D\u030A",
};

// Vowel table: 74 rows. The six two-character syllabic consonants never match
// a single-character look-up.
constexpr VowelRow kVowelRows[] = {
    {u"i", 7}, {u"\u026A", 6}, {u"e", 5}, {u"\u1D07", 4}, {u"\u025B", 3}, {u"\u00E6", 2},
    {u"a", 1}, {u"y", 7}, {u"\u028F", 6}, {u"\u00F8", 5}, {u"\u0153", 3}, {u"\u0276", 1},
    {u"\u0268", 7}, {u"\u1D7B", 6}, {u"\u0258", 5}, {u"\u0259", 4}, {u"\u025A", 4},
    {u"\u025C", 3}, {u"\u0250", 2}, {u"\u1D00", 1}, {u"\u0289", 7}, {u"\u0275", 5},
    {u"\u025E", 3}, {u"\u026F", 7}, {u"\u0264", 5}, {u"\u028C", 3}, {u"\u0251", 1},
    {u"u", 7}, {u"\u028A", 6}, {u"o", 5}, {u"\u0254", 3}, {u"\u0252", 1},
    // superscript vowels
    {u"\u2071", 7}, {u"\u1DA6", 6}, {u"\u1D49", 5}, {u"\u1D31", 4}, {u"\u1D4B", 3},
    {u"\u1D46", 2}, {u"\u1D43", 1}, {u"\u02B8", 7}, {u"\uF1B4", 6}, {u"\uF1AB", 5},
    {u"\uF1AD", 3}, {u"\uF1AE", 1}, {u"\u1DA4", 7}, {u"\u1DA7", 6}, {u"\uF1A3", 5},
    {u"\u1D4A", 4}, {u"\u025A", 4}, {u"\u1D9F", 3}, {u"\u1D44", 2}, {u"\u1D2C", 1},
    {u"\u1DB6", 7}, {u"\u1DB1", 5}, {u"\uF1A4", 3}, {u"\u1D5A", 7}, {u"\uF1B5", 5},
    {u"\u1DBA", 3}, {u"\u1D45", 1}, {u"\u1D58", 7}, {u"\u1DB7", 6}, {u"\u1D52", 5},
    {u"\u1D53", 3}, {u"\u1D9B", 1},
    // apical vowels
    {u"\u027F", 7}, {u"\u0285", 7}, {u"\u02AE", 7}, {u"\u02AF", 7},
    // syllabic consonants m̩ n̩ ŋ̍ ȵ̩ l̩ ɹ̩
    {u"m\u0329", 7}, {u"n\u0329", 7}, {u"\u014B\u030D", 7}, {u"\u0235\u0329", 7},
    {u"l\u0329", 7}, {u"\u0279\u0329", 7},
};

// Initial table: text, SortNo, manner class, in table order; the first equal
// row wins. Of the four rows that repeat an earlier initial, three are known
// (m̥ʰ 13, v 143, tsh 261) and kept for the last-match look-up; their manner
// class is never read.
constexpr InitialRow kInitialRows[] = {
    {u"p", 1, 1},                      // p
    {u"", 1, 0},                       // (empty)
    {u"ph", 2, 1},                     // ph
    {u"p\u02B0", 3, 1},                // pʰ
    {u"b", 4, 1},                      // b
    {u"\u0253", 5, 1},                 // ɓ
    {u"\u0294b", 6, 1},                // ʔb
    {u"m", 7, 2},                      // m
    {u"\u0294m", 8, 2},                // ʔm
    {u"m\u0325", 9, 2},                // m̥
    {u"m\u0325h", 10, 2},              // m̥h
    {u"m\u0325\u02B0", 11, 2},         // m̥ʰ
    {u"hm", 12, 2},                    // hm
    {u"m\u0325\u02B0", 13, 2},         // m̥ʰ
    {u"\u0278", 14, 3},                // ɸ
    {u"\u0278\u03B2", 15, 3},          // ɸβ
    {u"\u03B2", 16, 3},                // β
    {u"pf", 17, 1},                    // pf
    {u"pf\u02B0", 18, 1},              // pfʰ
    {u"pfh", 19, 1},                   // pfh
    {u"\u0271", 20, 2},                // ɱ
    {u"\u0294\u0271", 21, 2},          // ʔɱ
    {u"\u0271\u030A", 22, 2},          // ɱ̊
    {u"\u0271\u030A\u02B0", 23, 2},    // ɱ̊ʰ
    {u"\u0271\u030Ah", 24, 2},         // ɱ̊h
    {u"f", 25, 3},                     // f
    {u"fv", 26, 3},                    // fv
    {u"v", 27, 3},                     // v
    {u"\u0294v", 28, 3},               // ʔv
    {u"\u028B", 29, 4},                // ʋ
    {u"t\u03B8", 30, 1},               // tθ
    {u"t\u03B8\u02B0", 31, 1},         // tθʰ
    {u"t\u03B8h", 32, 1},              // tθh
    {u"\u03B8", 33, 3},                // θ
    {u"\u00F0", 34, 3},                // ð
    {u"t", 35, 1},                     // t
    {u"t\u02B0", 36, 1},               // tʰ
    {u"th", 37, 1},                    // th
    {u"d", 38, 1},                     // d
    {u"\u0257", 39, 1},                // ɗ
    {u"\u0294d", 40, 1},               // ʔd
    {u"n", 41, 2},                     // n
    {u"\u0294n", 42, 2},               // ʔn
    {u"n\u0325", 43, 2},               // n̥
    {u"n\u0325\u02B0", 44, 2},         // n̥ʰ
    {u"n\u0325h", 45, 2},              // n̥h
    {u"hn", 46, 2},                    // hn
    {u"nh", 47, 3},                    // nh
    {u"\u026C", 48, 3},                // ɬ
    {u"\u026E", 49, 3},                // ɮ
    {u"l", 50, 4},                     // l
    {u"\u0294l", 51, 4},               // ʔl
    {u"l\u0325", 52, 4},               // l̥
    {u"l\u0325\u02B0", 53, 4},         // l̥ʰ
    {u"l\u0325h", 54, 4},              // l̥h
    {u"hl", 55, 4},                    // hl
    {u"lh", 56, 4},                    // lh
    {u"ts", 57, 1},                    // ts
    {u"ts\u02B0", 58, 1},              // tsʰ
    {u"tsh", 59, 1},                   // tsh
    {u"dz", 60, 1},                    // dz
    {u"dz\u02B1", 61, 1},              // dzʱ
    {u"dz\u0266", 62, 1},              // dzɦ
    {u"s", 63, 3},                     // s
    {u"sz", 64, 3},                    // sz
    {u"s\u02B0", 64, 3},               // sʰ
    {u"z", 65, 3},                     // z
    {u"\u0294z", 66, 3},               // ʔz
    {u"r", 67, 4},                     // r
    {u"\u0294r", 68, 4},               // ʔr
    {u"r\u0325", 69, 4},               // r̥
    {u"r\u0325\u02B0", 70, 4},         // r̥ʰ
    {u"r\u0325h", 71, 4},              // r̥h
    {u"hr", 72, 4},                    // hr
    {u"rh", 73, 4},                    // rh
    {u"\u027E", 74, 4},                // ɾ
    {u"\u0294\u027E", 75, 4},          // ʔɾ
    {u"\u027E\u0325", 76, 4},          // ɾ̥
    {u"\u0279", 76, 4},                // ɹ
    {u"\u0288", 77, 1},                // ʈ
    {u"\u0288\u02B0", 78, 1},          // ʈʰ
    {u"\u0288h", 79, 1},               // ʈh
    {u"\u0256", 80, 1},                // ɖ
    {u"\u0256\u02B1", 81, 1},          // ɖʱ
    {u"\u1D91", 82, 1},                // ᶑ
    {u"\u0294\u0256", 83, 1},          // ʔɖ
    {u"\u0273", 84, 2},                // ɳ
    {u"\u0294\u0273", 85, 2},          // ʔɳ
    {u"\u0273\u030A", 86, 2},          // ɳ̊
    {u"\u026D", 87, 4},                // ɭ
    {u"\u0294\u026D", 88, 4},          // ʔɭ
    {u"t\u0282", 89, 1},               // tʂ
    {u"t\u0282\u02B0", 90, 1},         // tʂʰ
    {u"t\u0282h", 91, 1},              // tʂh
    {u"d\u0290", 92, 1},               // dʐ
    {u"\u0282", 93, 3},                // ʂ
    {u"\u0282\u0290", 94, 3},          // ʂʐ
    {u"\u0290", 95, 3},                // ʐ
    {u"\u027B", 96, 4},                // ɻ
    {u"\u0294\u027B", 97, 4},          // ʔɻ
    {u"\u027B\u030A", 98, 4},          // ɻ̊
    {u"t\u0283", 99, 1},               // tʃ
    {u"t\u0283\u02B0", 100, 1},        // tʃʰ
    {u"t\u0283h", 101, 1},             // tʃh
    {u"d\u0292", 102, 1},              // dʒ
    {u"d\u0292\u02B1", 103, 1},        // dʒʱ
    {u"d\u0292\u0266", 104, 1},        // dʒɦ
    {u"\u0283", 105, 3},               // ʃ
    {u"\u0283\u0292", 106, 3},         // ʃʒ
    {u"\u0292", 107, 3},               // ʒ
    {u"\u0236", 108, 1},               // ȶ
    {u"\u0236\u02B0", 109, 1},         // ȶʰ
    {u"\u0236h", 110, 1},              // ȶh
    {u"\u0221", 111, 1},               // ȡ
    {u"\u0221\u02B1", 112, 1},         // ȡʱ
    {u"\u0221\u0266", 113, 1},         // ȡɦ
    {u"\u0294\u0221", 114, 1},         // ʔȡ
    {u"t\u0255", 115, 1},              // tɕ
    {u"t\u0255\u02B0", 116, 1},        // tɕʰ
    {u"t\u0255h", 117, 1},             // tɕh
    {u"d\u0291", 118, 1},              // dʑ
    {u"d\u0291\u02B1", 119, 1},        // dʑʱ
    {u"d\u0291\u0266", 120, 1},        // dʑɦ
    {u"\u0255", 121, 3},               // ɕ
    {u"\u0255\u0291", 122, 3},         // ɕʑ
    {u"\u0291", 123, 3},               // ʑ
    {u"\u0235", 124, 2},               // ȵ
    {u"\u0294\u0235", 125, 2},         // ʔȵ
    {u"\u0235\u0325", 126, 2},         // ȵ̥
    {u"\u0235\u0325\u02B0", 127, 2},   // ȵ̥ʰ
    {u"\u0235\u0325h", 128, 2},        // ȵ̥h
    {u"c", 129, 1},                    // c
    {u"c\u02B0", 130, 1},              // cʰ
    {u"ch", 131, 1},                   // ch
    {u"\u025F", 132, 1},               // ɟ
    {u"\u025F\u02B1", 133, 1},         // ɟʱ
    {u"\u025F\u0266", 134, 1},         // ɟɦ
    {u"\u0284", 135, 1},               // ʄ
    {u"c\u00E7", 136, 1},              // cç
    {u"\u025F\u029D", 137, 1},         // ɟʝ
    {u"\u0272", 138, 2},               // ɲ
    {u"\u0294\u0272", 139, 2},         // ʔɲ
    {u"\u0272\u030A", 140, 2},         // ɲ̊
    {u"\u0272\u030A\u02B0", 141, 2},   // ɲ̊ʰ
    {u"\u0272\u030Ah", 142, 2},        // ɲ̊h
    {u"v", 143, 3},                    // v
    {u"\u0294\u028E", 144, 4},         // ʔʎ
    {u"\u028E\u0325", 145, 4},         // ʎ̥
    {u"\u00E7", 146, 3},               // ç
    {u"\u029D", 147, 3},               // ʝ
    {u"j", 148, 5},                    // j
    {u"\u0294j", 149, 1},              // ʔj
    {u"k", 150, 1},                    // k
    {u"k\u02B0", 151, 1},              // kʰ
    {u"kh", 152, 1},                   // kh
    {u"\u0261", 153, 1},               // ɡ
    {u"\u0261\u02B1", 154, 1},         // ɡʱ
    {u"\u0261\u0266", 155, 1},         // ɡɦ
    {u"\u0260", 156, 1},               // ɠ
    {u"\u0294\u0261", 157, 1},         // ʔɡ
    {u"kx", 158, 1},                   // kx
    {u"\u0261\u0264", 159, 1},         // ɡɤ
    {u"\u014B", 160, 2},               // ŋ
    {u"\u0294\u014B", 161, 2},         // ʔŋ
    {u"\u014B\u030A", 162, 2},         // ŋ̊
    {u"\u014B\u030A\u02B0", 163, 2},   // ŋ̊ʰ
    {u"\u014B\u030Ah", 164, 2},        // ŋ̊h
    {u"h\u014B", 165, 2},              // hŋ
    {u"\u014Bh", 166, 2},              // ŋh
    {u"x", 167, 3},                    // x
    {u"x\u0263", 168, 3},              // xɣ
    {u"\u0263", 169, 3},               // ɣ
    {u"q", 170, 1},                    // q
    {u"q\u02B0", 171, 1},              // qʰ
    {u"qh", 172, 1},                   // qh
    {u"\u0262", 173, 1},               // ɢ
    {u"\u0262\u02B1", 174, 1},         // ɢʱ
    {u"\u0262\u0266", 175, 1},         // ɢɦ
    {u"q\u03C7", 176, 1},              // qχ
    {u"\u0262\u0281", 177, 1},         // ɢʁ
    {u"\u0274", 178, 2},               // ɴ
    {u"\u0280", 179, 4},               // ʀ
    {u"\u03C7", 180, 3},               // χ
    {u"\u0281", 181, 3},               // ʁ
    {u"\u02C0", 182, 1},               // ˀ
    {u"\u0294", 183, 1},               // ʔ
    {u"h", 184, 3},                    // h
    {u"\u0266", 185, 3},               // ɦ
    {u"\u01FE", 186, 1},               // Ǿ
    {u"tw", 187, 1},                   // tw
    {u"t\u02B0w", 188, 1},             // tʰw
    {u"thw", 189, 1},                  // thw
    {u"dw", 190, 1},                   // dw
    {u"nw", 191, 2},                   // nw
    {u"lw", 192, 4},                   // lw
    {u"tsw", 193, 1},                  // tsw
    {u"ts\u02B0w", 194, 1},            // tsʰw
    {u"dzw", 196, 1},                  // dzw
    {u"sw", 197, 3},                   // sw
    {u"zw", 198, 3},                   // zw
    {u"t\u0282w", 199, 1},             // tʂw
    {u"t\u0282\u02B0w", 200, 1},       // tʂʰw
    {u"t\u0282hw", 201, 1},            // tʂhw
    {u"d\u0290w", 202, 1},             // dʐw
    {u"\u0282w", 203, 3},              // ʂw
    {u"rw", 204, 4},                   // rw
    {u"t\u0283w", 205, 1},             // tʃw
    {u"t\u0283\u02B0w", 206, 1},       // tʃʰw
    {u"t\u0283hw", 207, 1},            // tʃhw
    {u"d\u0292w", 208, 1},             // dʒw
    {u"\u0283w", 209, 3},              // ʃw
    {u"\u0292w", 210, 3},              // ʒw
    {u"t\u0255w", 211, 1},             // tɕw
    {u"t\u0255\u02B0w", 212, 1},       // tɕʰw
    {u"t\u0255hw", 213, 1},            // tɕhw
    {u"d\u0291w", 214, 1},             // dʑw
    {u"\u0255w", 215, 3},              // ɕw
    {u"\u0291w", 216, 3},              // ʑw
    {u"\u0235w", 217, 2},              // ȵw
    {u"jw", 218, 5},                   // jw
    {u"w", 219, 5},                    // w
    {u"kw", 220, 1},                   // kw
    {u"k\u02B0w", 221, 1},             // kʰw
    {u"khw", 222, 1},                  // khw
    {u"gw", 223, 1},                   // gw
    {u"\u014Bw", 224, 2},              // ŋw
    {u"\u0294\u014Bw", 225, 2},        // ʔŋw
    {u"h\u014Bw", 226, 2},             // hŋw
    {u"\u014Bhw", 227, 2},             // ŋhw
    {u"xw", 228, 3},                   // xw
    {u"x\u0263w", 229, 3},             // xɣw
    {u"\u0263w", 230, 3},              // ɣw
    {u"\u0278w", 231, 3},              // ɸw
    {u"\u03B2w", 232, 3},              // βw
    {u"qw", 233, 1},                   // qw
    {u"q\u02B0w", 234, 1},             // qʰw
    {u"qhw", 235, 1},                  // qhw
    {u"\u0262w", 236, 1},              // ɢw
    {u"\u0274w", 237, 2},              // ɴw
    {u"\u03C7w", 238, 3},              // χw
    {u"\u0281w", 239, 3},              // ʁw
    {u"\u0294w", 240, 1},              // ʔw
    {u"\u01FEw", 241, 1},              // Ǿw
    {u"hw", 242, 3},                   // hw
    {u"\u0266w", 243, 3},              // ɦw
    {u"kj", 244, 1},                   // kj
    {u"k\u02B0j", 245, 1},             // kʰj
    {u"khj", 246, 1},                  // khj
    {u"gj", 247, 1},                   // gj
    {u"\u014Bj", 248, 2},              // ŋj
    {u"h\u014Bj", 249, 2},             // hŋj
    {u"\u014Bhj", 250, 2},             // ŋhj
    {u"xj", 251, 3},                   // xj
    {u"\u0263j", 252, 3},              // ɣj
    {u"t\u02B7", 253, 1},              // tʷ
    {u"t\u02B0\u02B7", 254, 1},        // tʰʷ
    {u"th\u02B7", 255, 1},             // thʷ
    {u"d\u02B7", 256, 1},              // dʷ
    {u"n\u02B7", 257, 2},              // nʷ
    {u"l\u02B7", 258, 4},              // lʷ
    {u"ts\u02B7", 259, 1},             // tsʷ
    {u"ts\u02B0\u02B7", 260, 1},       // tsʰʷ
    {u"tsh", 261, 1},                  // tsh
    {u"dz\u02B7", 262, 1},             // dzʷ
    {u"s\u02B7", 263, 3},              // sʷ
    {u"z\u02B7", 264, 3},              // zʷ
    {u"t\u0282\u02B7", 265, 1},        // tʂʷ
    {u"t\u0282\u02B0\u02B7", 266, 1},  // tʂʰʷ
    {u"t\u0282h\u02B7", 267, 1},       // tʂhʷ
    {u"d\u0290\u02B7", 268, 1},        // dʐʷ
    {u"\u0282\u02B7", 269, 3},         // ʂʷ
    {u"r\u02B7", 270, 4},              // rʷ
    {u"t\u0283\u02B7", 271, 1},        // tʃʷ
    {u"t\u0283\u02B0\u02B7", 272, 1},  // tʃʰʷ
    {u"t\u0283h\u02B7", 273, 1},       // tʃhʷ
    {u"d\u0292\u02B7", 274, 1},        // dʒʷ
    {u"\u0283\u02B7", 275, 3},         // ʃʷ
    {u"\u0292\u02B7", 276, 3},         // ʒʷ
    {u"t\u0255\u02B7", 277, 1},        // tɕʷ
    {u"t\u0255\u02B0\u02B7", 278, 1},  // tɕʰʷ
    {u"t\u0255h\u02B7", 279, 1},       // tɕhʷ
    {u"d\u0291\u02B7", 280, 1},        // dʑʷ
    {u"\u0255\u02B7", 281, 3},         // ɕʷ
    {u"\u0291\u02B7", 282, 3},         // ʑʷ
    {u"\u0235\u02B7", 283, 2},         // ȵʷ
    {u"\u02B2\u02B7", 284, 5},         // ʲʷ
    {u"\u02B7", 285, 5},               // ʷ
    {u"k\u02B7", 286, 1},              // kʷ
    {u"k\u02B0\u02B7", 287, 1},        // kʰʷ
    {u"kh\u02B7", 288, 1},             // khʷ
    {u"g\u02B7", 289, 1},              // gʷ
    {u"\u014B\u02B7", 290, 2},         // ŋʷ
    {u"\u0294\u014B\u02B7", 291, 2},   // ʔŋʷ
    {u"h\u014B\u02B7", 292, 2},        // hŋʷ
    {u"\u014Bh\u02B7", 293, 2},        // ŋhʷ
    {u"x\u02B7", 294, 3},              // xʷ
    {u"x\u0263\u02B7", 295, 3},        // xɣʷ
    {u"\u0263\u02B7", 296, 3},         // ɣʷ
    {u"\u0278\u02B7", 297, 3},         // ɸʷ
    {u"\u03B2\u02B7", 298, 3},         // βʷ
    {u"q\u02B7", 299, 1},              // qʷ
    {u"q\u02B0\u02B7", 300, 1},        // qʰʷ
    {u"qh\u02B7", 301, 1},             // qhʷ
    {u"\u0262\u02B7", 302, 1},         // ɢʷ
    {u"\u0274\u02B7", 303, 2},         // ɴʷ
    {u"\u03C7\u02B7", 304, 3},         // χʷ
    {u"\u0281\u02B7", 305, 3},         // ʁʷ
    {u"\u0294\u02B7", 306, 1},         // ʔʷ
    {u"\u01FE\u02B7", 307, 1},         // Ǿʷ
    {u"h\u02B7", 308, 3},              // hʷ
    {u"\u0266\u02B7", 309, 3},         // ɦʷ
    {u"k\u02B2", 310, 1},              // kʲ
    {u"k\u02B0\u02B2", 311, 1},        // kʰʲ
    {u"kh\u02B2", 312, 1},             // khʲ
    {u"g\u02B2", 313, 1},              // gʲ
    {u"\u014B\u02B2", 314, 2},         // ŋʲ
    {u"h\u014B\u02B2", 315, 2},        // hŋʲ
    {u"\u014Bh\u02B2", 316, 2},        // ŋhʲ
    {u"x\u02B2", 317, 3},              // xʲ
    {u"\u0263\u02B2", 318, 3},         // ɣʲ
    {u"t\u1D5B", 319, 1},              // tᵛ
    {u"t\u02B0\u1D5B", 320, 1},        // tʰᵛ
    {u"th\u1D5B", 321, 1},             // thᵛ
    {u"d\u1D5B", 322, 1},              // dᵛ
    {u"n\u1D5B", 323, 2},              // nᵛ
    {u"l\u1D5B", 324, 4},              // lᵛ
    {u"ts\u1D5B", 325, 1},             // tsᵛ
    {u"ts\u02B0\u1D5B", 326, 1},       // tsʰᵛ
    {u"tsh\u1D5B", 327, 1},            // tshᵛ
    {u"dz\u1D5B", 328, 1},             // dzᵛ
    {u"s\u1D5B", 329, 2},              // sᵛ
    {u"z\u1D5B", 330, 2},              // zᵛ
    {u"t\u0282\u1D5B", 331, 1},        // tʂᵛ
    {u"t\u0282\u02B0\u1D5B", 332, 1},  // tʂʰᵛ
    {u"t\u0282h\u1D5B", 333, 1},       // tʂhᵛ
    {u"d\u0290\u1D5B", 334, 1},        // dʐᵛ
    {u"\u0282\u1D5B", 335, 3},         // ʂᵛ
    {u"r\u1D5B", 336, 4},              // rᵛ
    {u"t\u0283\u1D5B", 337, 1},        // tʃᵛ
    {u"t\u0283\u02B0\u1D5B", 338, 1},  // tʃʰᵛ
    {u"t\u0283h\u1D5B", 339, 1},       // tʃhᵛ
    {u"d\u0292\u1D5B", 340, 1},        // dʒᵛ
    {u"\u0283\u1D5B", 341, 3},         // ʃᵛ
    {u"\u0292\u1D5B", 342, 3},         // ʒᵛ
    {u"t\u0255\u1D5B", 343, 1},        // tɕᵛ
    {u"t\u0255\u02B0\u1D5B", 344, 1},  // tɕʰᵛ
    {u"t\u0255h\u1D5B", 345, 1},       // tɕhᵛ
    {u"d\u0291\u1D5B", 346, 1},        // dʑᵛ
    {u"\u0255\u1D5B", 347, 3},         // ɕᵛ
    {u"\u0291\u1D5B", 348, 3},         // ʑᵛ
    {u"\u0235\u1D5B", 349, 2},         // ȵᵛ
    {u"k\u1D5B", 350, 1},              // kᵛ
    {u"k\u02B0\u1D5B", 351, 1},        // kʰᵛ
    {u"kh\u1D5B", 352, 1},             // khᵛ
    {u"g\u1D5B", 353, 1},              // gᵛ
    {u"\u014B\u1D5B", 354, 2},         // ŋᵛ
    {u"\u0294\u014B\u1D5B", 355, 2},   // ʔŋᵛ
    {u"h\u014B\u1D5B", 356, 2},        // hŋᵛ
    {u"\u014Bh\u1D5B", 357, 2},        // ŋhᵛ
    {u"x\u1D5B", 358, 3},              // xᵛ
    {u"x\u0263\u1D5B", 359, 3},        // xɣᵛ
    {u"\u0263\u1D5B", 360, 3},         // ɣᵛ
    {u"\u0278\u1D5B", 361, 3},         // ɸᵛ
    {u"\u03B2\u1D5B", 362, 3},         // βᵛ
    {u"q\u1D5B", 363, 1},              // qᵛ
    {u"q\u02B0\u1D5B", 364, 1},        // qʰᵛ
    {u"qh\u1D5B", 365, 1},             // qhᵛ
    {u"\u0262\u1D5B", 366, 1},         // ɢᵛ
    {u"\u0274\u1D5B", 367, 2},         // ɴᵛ
    {u"\u03C7\u1D5B", 368, 3},         // χᵛ
    {u"\u0281\u1D5B", 369, 3},         // ʁᵛ
    {u"\u0294\u1D5B", 370, 1},         // ʔᵛ
    {u"\u01FE\u1D5B", 371, 1},         // Ǿᵛ
    {u"h\u1D5B", 372, 3},              // hᵛ
    {u"\u0266\u1D5B", 373, 3},         // ɦᵛ
    {u"\u01C0", 376, 6},               // ǀ
    {u"\u01C1", 377, 6},               // ǁ
    {u"\u01C2", 378, 6},               // ǂ
    {u"\u01C3", 379, 6},               // ǃ
    {u"\u0298", 380, 6},               // ʘ
};

constexpr int kInitialRowsPublished = 381;  // one repeated row is not known
constexpr int kInitialRowsReachable = 377;

// The sizes are checked when the program is built; validatePhoneticTables()
// checks the contents.
static_assert(std::size(kVowelLetters) == 71);
static_assert(std::size(kVowelDiacritics) == 24);
static_assert(std::size(kPreInitialMarks) == 5);
static_assert(std::size(kInitialModifiers) == 28);
static_assert(std::size(kUnitInitials) == 43);
static_assert(std::size(kVowelRows) == 74);
static_assert(std::size(kInitialRows) == kInitialRowsPublished - 1);

std::uint32_t foldedPair(QChar a, QChar b)
{
    return (std::uint32_t(a.toCaseFolded().unicode()) << 16) | b.toCaseFolded().unicode();
}

QString hex(char16_t c)
{
    return QStringLiteral("U+%1").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

PhoneticTables::PhoneticTables()
{
    manner_.fill(kMannerUnknown);
    closeness_.fill(kClosenessUnknown);

    for (char16_t c : kVowelLetters)
        classes_[c] |= kVowelLetter;
    for (char16_t c : kVowelDiacritics)
        classes_[c] |= kVowelDiacritic;
    for (char16_t c : kSyllabicMarks)
        classes_[c] |= kSyllabicMark;
    classes_[kNonSyllabicChar] |= kNonSyllabicMark;
    for (char16_t c : kPreInitialMarks)
        classes_[c] |= kPreInitialMark;
    for (const char16_t* m : kInitialModifiers) {
        if (m[0] == 0 || m[1] != 0)
            continue;  // only single characters are ever looked up
        const QChar c(m[0]);
        classes_[c.unicode()] |= kInitialModifier;
        classes_[c.toLower().unicode()] |= kInitialModifier;
        classes_[c.toUpper().unicode()] |= kInitialModifier;
    }
    // The tone marks are the shared set; taking them from it keeps one definition.
    for (int c = 0; c < 65536; ++c)
        if (comm::IsToneMarkChar(QChar(char16_t(c))))
            classes_[c] |= kToneMark;

    // First match wins: walk backwards so that earlier rows overwrite later ones.
    for (auto it = std::rbegin(kInitialRows); it != std::rend(kInitialRows); ++it)
        if (it->initial[0] != 0 && it->initial[1] == 0)
            manner_[it->initial[0]] = std::int8_t(it->manner);
    for (auto it = std::rbegin(kVowelRows); it != std::rend(kVowelRows); ++it)
        if (it->vowel[0] != 0 && it->vowel[1] == 0)
            closeness_[it->vowel[0]] = std::int8_t(it->closeness);

    std::array<std::uint32_t, std::size(kUnitInitials)> pairs{};
    int n = 0;
    for (const char16_t* u : kUnitInitials)
        pairs[n++] = foldedPair(QChar(u[0]), QChar(u[1]));
    std::sort(pairs.begin(), pairs.begin() + n);
    n = int(std::unique(pairs.begin(), pairs.begin() + n) - pairs.begin());
    std::copy(pairs.begin(), pairs.begin() + n, units_.begin());
    unitCount_ = n;
}

const PhoneticTables& PhoneticTables::instance()
{
    static const PhoneticTables tables;
    return tables;
}

bool PhoneticTables::isUnitInitial(QChar a, QChar b) const
{
    const std::uint32_t key = foldedPair(a, b);
    return std::binary_search(units_.begin(), units_.begin() + unitCount_, key);
}

std::span<const InitialRow> PhoneticTables::initialRows() { return kInitialRows; }
std::span<const VowelRow> PhoneticTables::vowelRows() { return kVowelRows; }
std::span<const char16_t> PhoneticTables::vowelLetters() { return kVowelLetters; }
std::span<const char16_t> PhoneticTables::vowelDiacritics() { return kVowelDiacritics; }
std::span<const char16_t> PhoneticTables::preInitialMarks() { return kPreInitialMarks; }
std::span<const char16_t* const> PhoneticTables::initialModifiers() { return kInitialModifiers; }
std::span<const char16_t* const> PhoneticTables::unitInitials() { return kUnitInitials; }

int initialSortNo(QStringView initial)
{
    for (const InitialRow& r : kInitialRows)
        if (initial == QStringView(r.initial))
            return r.sortNo;
    return kSortNoUnknown;
}

int initialSortNoLast(QStringView initial)
{
    for (auto it = std::rbegin(kInitialRows); it != std::rend(kInitialRows); ++it)
        if (initial == QStringView(it->initial))
            return it->sortNo;
    return kSortNoUnknown;
}

QStringList validatePhoneticTables()
{
    QStringList problems;
    auto expect = [&](bool ok, const QString& what) {
        if (!ok)
            problems << what;
    };
    auto distinct = [](const auto& range) {
        QSet<char16_t> s;
        for (char16_t c : range)
            s.insert(c);
        return s;
    };

    expect(std::size(kVowelLetters) == 71, QStringLiteral("vowel letters: 71 entries expected"));
    const QSet<char16_t> vowels = distinct(kVowelLetters);
    expect(vowels.size() == 70, QStringLiteral("vowel letters: 70 distinct expected"));
    expect(std::size(kVowelDiacritics) == 24, QStringLiteral("vowel diacritics: 24 entries expected"));
    expect(distinct(kVowelDiacritics).size() == 23, QStringLiteral("vowel diacritics: 23 distinct expected"));
    expect(std::size(kInitialModifiers) == 28, QStringLiteral("initial modifiers: 28 entries expected"));
    expect(std::size(kUnitInitials) == 43, QStringLiteral("unit initials: 43 entries expected"));
    expect(std::size(kVowelRows) == 74, QStringLiteral("vowel table: 74 rows expected"));
    expect(std::size(kInitialRows) == kInitialRowsPublished - 1,
           QStringLiteral("initial table: 380 known rows expected"));
    expect(std::size(kPreInitialMarks) == 5, QStringLiteral("pre-initial marks: 5 expected"));

    const auto& tables = PhoneticTables::instance();
    expect(tables.classes(QChar(kNonSyllabicChar)) == PhoneticTables::kNonSyllabicMark,
           QStringLiteral("U+032F is the non-syllabic mark and nothing else"));
    for (char16_t c : kSyllabicMarks)
        expect(tables.is(QChar(c), PhoneticTables::kVowelDiacritic), QStringLiteral("syllabic marks are vowel diacritics"));

    int toneMarks = 0;
    for (int c = 0; c < 65536; ++c)
        toneMarks += comm::IsToneMarkChar(QChar(char16_t(c))) ? 1 : 0;
    expect(toneMarks == 23, QStringLiteral("tone marks: 23 expected, %1 found").arg(toneMarks));

    for (const char16_t* u : kUnitInitials)
        expect(QStringView(u).size() == 2, QStringLiteral("unit initial %1 is not two characters").arg(QString::fromUtf16(u)));

    // Every single-character vowel row is a vowel letter; every vowel letter
    // but ı, I and Y has a closeness.
    for (const VowelRow& r : kVowelRows) {
        const QStringView v(r.vowel);
        expect(r.closeness >= 1 && r.closeness <= 7, QStringLiteral("closeness out of range: %1").arg(v.toString()));
        if (v.size() == 1)
            expect(vowels.contains(v[0].unicode()), QStringLiteral("vowel row %1 is not a vowel letter").arg(hex(v[0].unicode())));
    }
    const auto& t = PhoneticTables::instance();
    for (char16_t c : vowels) {
        const bool unknownAllowed = c == u'\u0131' || c == u'I' || c == u'Y';
        expect((t.closeness(QChar(c)) == kClosenessUnknown) == unknownAllowed,
               QStringLiteral("closeness of vowel letter %1").arg(hex(c)));
    }

    // The initial table: SortNo order, manner classes in range, no broken
    // surrogates, and exactly 377 rows reachable by first match.
    QSet<QString> seen;
    int previous = 0;
    for (const InitialRow& r : kInitialRows) {
        const QString s = QString::fromUtf16(r.initial);
        expect(r.sortNo >= previous, QStringLiteral("initial table out of SortNo order at %1").arg(r.sortNo));
        previous = r.sortNo;
        expect(r.manner >= 0 && r.manner <= 6, QStringLiteral("manner class out of range at %1").arg(r.sortNo));
        for (QChar c : s)
            expect(!c.isSurrogate(), QStringLiteral("surrogate in initial row %1").arg(r.sortNo));
        seen.insert(s);
    }
    expect(seen.size() == kInitialRowsReachable,
           QStringLiteral("initial table: %1 reachable rows, 377 expected").arg(seen.size()));
    expect(initialSortNo(u"") == 1 && t.manner(QChar(u'p')) == kMannerStop,
           QStringLiteral("initial table: first rows"));
    return problems;
}

} // namespace lirra::phonology
