#pragma once
// The character classes and phonetic tables that drive syllable splitting:
// vowel letters, tone marks, vowel diacritics, the non-syllabic and syllabic
// marks, pre-initial marks, the unit initials and initial modifiers, the
// initial table (SortNo and manner class) and the vowel table (closeness).
//
// The tables are data written out below in their published order; they are
// turned into per-character look-up arrays once, on first use, and checked
// by validatePhoneticTables() (the tests run it). Every look-up is then one
// array read, so splitting costs no searching. A "character" is one UTF-16
// code unit. Thread-safe after construction (the tables are immutable).

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>

namespace lirra::phonology {

// Manner classes of the initial table.
enum MannerClass : int {
    kMannerEmpty = 0,
    kMannerStop = 1,          // stop or affricate
    kMannerNasal = 2,
    kMannerFricative = 3,
    kMannerLiquid = 4,        // liquid or approximant
    kMannerGlide = 5,
    kMannerClick = 6,
    kMannerUnknown = -3,      // a character without a single-character row
};

// SortNo of an initial the table does not hold.
inline constexpr int kSortNoUnknown = -3;

// Closeness of a vowel letter that the vowel table does not hold (ı, I, Y).
inline constexpr int kClosenessUnknown = -3;

struct InitialRow {
    const char16_t* initial;  // exact text; the empty initial is ""
    int sortNo;               // position in the inventory order of initials
    int manner;               // MannerClass
};

struct VowelRow {
    const char16_t* vowel;
    int closeness;            // 7 close … 1 open
};

class PhoneticTables {
public:
    // Character class bits.
    enum : std::uint8_t {
        kVowelLetter = 1 << 0,
        kToneMark = 1 << 1,
        kVowelDiacritic = 1 << 2,   // includes the two syllabic marks
        kSyllabicMark = 1 << 3,     // U+0329, U+030D
        kNonSyllabicMark = 1 << 4,  // U+032F
        kPreInitialMark = 1 << 5,
        kInitialModifier = 1 << 6,  // single-character modifiers, either letter case
    };

    static const PhoneticTables& instance();

    std::uint8_t classes(QChar c) const { return classes_[c.unicode()]; }
    bool is(QChar c, std::uint8_t cls) const { return classes_[c.unicode()] & cls; }
    // Manner class of the first initial-table row equal to the single character c.
    int manner(QChar c) const { return manner_[c.unicode()]; }
    // Closeness of the first vowel-table row equal to c; kClosenessUnknown when none.
    int closeness(QChar c) const { return closeness_[c.unicode()]; }
    // True when the two characters form one of the unit initials (either letter case).
    bool isUnitInitial(QChar a, QChar b) const;

    // The published tables in their order (the look-ups above are built from them).
    static std::span<const InitialRow> initialRows();
    static std::span<const VowelRow> vowelRows();
    static std::span<const char16_t> vowelLetters();
    static std::span<const char16_t> vowelDiacritics();
    static std::span<const char16_t> preInitialMarks();
    static std::span<const char16_t* const> initialModifiers();
    static std::span<const char16_t* const> unitInitials();

private:
    PhoneticTables();
    std::array<std::uint8_t, 65536> classes_{};
    std::array<std::int8_t, 65536> manner_{};
    std::array<std::int8_t, 65536> closeness_{};
    std::array<std::uint32_t, 64> units_{};  // folded pairs, sorted
    int unitCount_ = 0;
};

// SortNo of the first initial-table row equal to `initial`, or -3 when none
// (the inventory order of initials).
int initialSortNo(QStringView initial);
// SortNo of the last such row (the phonological description sorts by it).
int initialSortNoLast(QStringView initial);

// Checks the tables against their published sizes and invariants; an empty
// list when everything holds.
QStringList validatePhoneticTables();

} // namespace lirra::phonology
