/* A language module: the three entry points over one language's table of texts. */
#include <stdint.h>
#include <stdlib.h>
#include <uchar.h>

struct LangText {
    int32_t Id;
    const char16_t *TextW;
    const char *TextA; /* UTF-8 */
};

/* LangTexts, sorted by id. */
#include "lng_texts.h"

#define LNG_EXPORT __attribute__((visibility("default")))

static int CompareId(const void *Key, const void *Entry) {
    const int32_t Id = *(const int32_t *)Key;
    const int32_t Other = ((const struct LangText *)Entry)->Id;
    return (Id > Other) - (Id < Other);
}

static const struct LangText *Find(int32_t Id) {
    return bsearch(&Id, LangTexts, sizeof LangTexts / sizeof LangTexts[0], sizeof LangTexts[0],
                   CompareId);
}

/* The module needs nothing from its file name. */
LNG_EXPORT void TRVSetModuleHandleA(const char *FileName) {
    (void)FileName;
}

/* The text of Id as UTF-8, or null for an id without a text. */
LNG_EXPORT const char *TRVLangIDA(int32_t Id) {
    const struct LangText *Text = Find(Id);
    return Text != NULL ? Text->TextA : NULL;
}

/* The text of Id as UTF-16, or null for an id without a text; static, valid while the module
   is loaded. */
LNG_EXPORT const char16_t *TRVLangIDW(int32_t Id) {
    const struct LangText *Text = Find(Id);
    return Text != NULL ? Text->TextW : NULL;
}
