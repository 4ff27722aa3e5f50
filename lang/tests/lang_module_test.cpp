// The built language modules: a text for every id through both entry points, none for other
// ids, patterns with their one argument, and translations that are really there.
#include <QString>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Both lists come from macros defined at build time; Patterns holds the ids whose text must carry
// exactly one %s argument, and every pattern id is expected to be in Ids too.
const std::vector<int32_t> Ids = {TERVUN_TEXT_IDS};
const std::set<int32_t> Patterns = {TERVUN_TEXT_PATTERNS};

class Module {
public:
    // RTLD_NOW resolves every symbol at load, so a module with an unresolved reference fails here
    // rather than on first call; on failure the three pointers keep their null defaults and
    // ready() is false.
    explicit Module(const char *Path) : Handle(dlopen(Path, RTLD_NOW | RTLD_LOCAL)) {
        if (Handle == nullptr)
            return;
        SetName = reinterpret_cast<void (*)(const char *)>(dlsym(Handle, "TRVSetModuleHandleA"));
        TextA = reinterpret_cast<const char *(*)(int32_t)>(dlsym(Handle, "TRVLangIDA"));
        TextW = reinterpret_cast<const char16_t *(*)(int32_t)>(dlsym(Handle, "TRVLangIDW"));
    }
    ~Module() {
        if (Handle != nullptr)
            dlclose(Handle);
    }
    // Copying is deleted so the handle is closed exactly once, by the one owner.
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;

    bool ready() const { return SetName != nullptr && TextA != nullptr && TextW != nullptr; }
    // Needs an id that has a text: the returned pointer is read up to its terminating zero to
    // build the string.
    std::u16string text(int32_t Id) const { return TextW(Id); }

    void *Handle;
    void (*SetName)(const char *) = nullptr;
    const char *(*TextA)(int32_t) = nullptr;
    const char16_t *(*TextW)(int32_t) = nullptr;
};

struct Language {
    const char *Path;
    const char16_t *DisplayName;
};

// Lets gtest name a failing parameter by its module path.
void PrintTo(const Language &L, std::ostream *Out) {
    *Out << L.Path;
}

class LanguageModule : public ::testing::TestWithParam<Language> {};

TEST_P(LanguageModule, EveryIdHasOneTextInBothForms) {
    Module M(GetParam().Path);
    ASSERT_TRUE(M.ready()) << dlerror();
    // The module must accept both a name and null without effect on the texts read afterwards.
    M.SetName("lng.test.so");
    M.SetName(nullptr);
    // Id 100 holds the language's own name as shown to the user.
    EXPECT_EQ(M.text(100), GetParam().DisplayName);
    for (int32_t Id : Ids) {
        SCOPED_TRACE(Id);
        const char16_t *W = M.TextW(Id);
        const char *A = M.TextA(Id);
        ASSERT_NE(W, nullptr);
        ASSERT_NE(A, nullptr);
        EXPECT_NE(W[0], u'\0');
        // Compares pointers, not contents: the table hands out the same static text on each call.
        EXPECT_EQ(M.TextW(Id), W); // static: the same text every time
        // Both forms must decode to the same characters, so the UTF-8 and UTF-16 tables cannot
        // drift apart.
        EXPECT_EQ(QString::fromUtf8(A), QString::fromUtf16(W));
        // Line breaks as the message boxes take them; no stray control characters.
        for (const char16_t *Unit = W; *Unit != 0; ++Unit)
            EXPECT_TRUE(*Unit >= 0x20 || *Unit == u'\n') << int(*Unit);
    }
}

TEST_P(LanguageModule, OtherIdsHaveNone) {
    Module M(GetParam().Path);
    ASSERT_TRUE(M.ready());
    // Ids just outside and between the used ranges, plus both int32 extremes, which CompareId
    // orders by comparison rather than subtraction, so bsearch sees no overflow.
    for (int32_t Id : {0,
                       -1,
                       99,
                       109,
                       199,
                       208,
                       304,
                       402,
                       407,
                       499,
                       514,
                       601,
                       703,
                       799,
                       808,
                       809,
                       818,
                       823,
                       829,
                       832,
                       839,
                       841,
                       1524,
                       1526,
                       std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(M.TextW(Id), nullptr) << Id;
        EXPECT_EQ(M.TextA(Id), nullptr) << Id;
    }
}

TEST_P(LanguageModule, PatternsTakeOneArgument) {
    Module M(GetParam().Path);
    ASSERT_TRUE(M.ready());
    for (int32_t Id : Ids) {
        const QString Text = QString::fromStdU16String(M.text(Id));
        // A pattern such as "%s files" passes; a stray "%" anywhere else, or a second %s, raises
        // the count above one.
        if (Patterns.count(Id) != 0) {
            EXPECT_EQ(Text.count(u"%s"), 1) << Id;
            EXPECT_EQ(Text.count(u'%'), 1) << Id;
        } else {
            EXPECT_FALSE(Text.contains(u'%')) << Id;
        }
    }
}

// Within one frame no two buttons share a mnemonic; each caption has at most one.
TEST_P(LanguageModule, MnemonicsOfAFrameDiffer) {
    Module M(GetParam().Path);
    ASSERT_TRUE(M.ready());
    // Each group lists the ids of buttons shown together in one frame.
    const std::vector<std::vector<int32_t>> Frames = {
        {200, 201, 202, 203, 204, 205}, {300, 301, 302, 303}, {400, 401, 405}, {700, 702}};
    for (const std::vector<int32_t> &Frame : Frames) {
        std::map<QChar, int32_t> Seen;
        for (int32_t Id : Frame) {
            const QString Caption = QString::fromStdU16String(M.text(Id));
            const qsizetype At = Caption.indexOf(u'&');
            if (At < 0)
                continue;
            EXPECT_EQ(Caption.indexOf(u'&', At + 1), -1) << Id;
            // An '&' as the last character would name no key.
            ASSERT_LT(At + 1, Caption.size()) << Id;
            // Lowercased so "&Open" and "&options" are caught as both using 'o'.
            const QChar Key = Caption.at(At + 1).toLower();
            // emplace leaves the map unchanged and returns false when the key is already there;
            // Seen[Key] then names the earlier id.
            EXPECT_TRUE(Seen.emplace(Key, Id).second)
                << Id << " shares its mnemonic with " << Seen[Key];
        }
    }
}

// The lambda's index follows the order of Values: 0 is German, 1 English.
INSTANTIATE_TEST_SUITE_P(Languages, LanguageModule,
                         ::testing::Values(Language{TERVUN_LNG_GERMAN, u"Deutsch"},
                                           Language{TERVUN_LNG_ENGLISH, u"English"}),
                         [](const auto &Info) { return Info.index == 0 ? "German" : "English"; });

TEST(EnglishModule, TranslatesEveryTextButTheProductNames) {
    Module German(TERVUN_LNG_GERMAN);
    Module English(TERVUN_LNG_ENGLISH);
    ASSERT_TRUE(German.ready() && English.ready());
    // Ids 101 and 102 are expected to read the same in both languages; every other id must differ.
    const std::set<int32_t> Names = {101, 102};
    for (int32_t Id : Ids) {
        if (Names.count(Id) != 0)
            EXPECT_EQ(English.text(Id), German.text(Id)) << Id;
        else
            EXPECT_NE(English.text(Id), German.text(Id)) << Id;
    }
}

} // namespace
