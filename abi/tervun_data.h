// The engine record as the crypt engine reads it, and the engine's entry points.
// Shared by the program and the engine module: the layout is fixed byte for byte.
#ifndef TERVUN_DATA_H
#define TERVUN_DATA_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> /* char16_t is a type of its own only in C++ */
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TTervunData {
    const char16_t *SourceFile; // 0
    const char16_t *TargetFile; // 8
    const char *Passphrase1;    // 16
    const char *Passphrase2;    // 24
    const char16_t *MatrixName; // 32
    int32_t CipherRounds;       // 40
    int32_t MatrixSize;         // 44
    int32_t EngineParam1;       // 48
    int32_t UseMMX;             // 52
    int32_t EngineParam2;       // 56
    uint8_t Matrix[1024];       // 60
    uint8_t Reserved[4];        // 1084, never written by the program
} TTervunData;

// The window handle handed to the engine is the calling frame's QWidget*, opaque here.
typedef void *TRVWindowHandle;

typedef int32_t (*TTervunEncode)(TRVWindowHandle window, TTervunData *data);
typedef int32_t (*TTervunDecode)(TRVWindowHandle window, TTervunData *data);
typedef int32_t (*TTervunGetProgress)(void);
typedef int32_t (*TTervunAbort)(void);
typedef int32_t (*TTervunGetMatrix)(uint8_t *matrix1024);
typedef const char16_t *(*TTervunLastErrorMSG)(void);
typedef int32_t (*TTervunGetVersion)(uint32_t *version3);
typedef int32_t (*TTervunPrefDialog)(TRVWindowHandle window, TTervunData *data);

#ifdef __cplusplus
}

static_assert(sizeof(TTervunData) == 1088);
static_assert(alignof(TTervunData) == 8);
static_assert(offsetof(TTervunData, SourceFile) == 0);
static_assert(offsetof(TTervunData, TargetFile) == 8);
static_assert(offsetof(TTervunData, Passphrase1) == 16);
static_assert(offsetof(TTervunData, Passphrase2) == 24);
static_assert(offsetof(TTervunData, MatrixName) == 32);
static_assert(offsetof(TTervunData, CipherRounds) == 40);
static_assert(offsetof(TTervunData, MatrixSize) == 44);
static_assert(offsetof(TTervunData, EngineParam1) == 48);
static_assert(offsetof(TTervunData, UseMMX) == 52);
static_assert(offsetof(TTervunData, EngineParam2) == 56);
static_assert(offsetof(TTervunData, Matrix) == 60);
static_assert(offsetof(TTervunData, Reserved) == 1084);
#endif

#endif
