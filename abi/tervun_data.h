// The engine record as the crypt engine reads it, and the engine's entry points.
// Shared by the program and the engine module: the layout is fixed byte for byte.
#ifndef TERVUN_DATA_H
#define TERVUN_DATA_H

#include "trv_matrix.h"

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> /* char16_t is a type of its own only in C++ */
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TTervunData {
    const char16_t *SourceFile;           // 0
    const char16_t *TargetFile;           // 8
    const char *Passphrase1;              // 16
    const char *Passphrase2;              // 24
    const char16_t *MatrixName;           // 32
    int32_t CipherRounds;                 // 40
    int32_t MatrixSize;                   // 44
    int32_t EngineParam1;                 // 48
    int32_t UseMMX;                       // 52
    int32_t EngineParam2;                 // 56
    uint8_t Matrix[TRV_MATRIX_BYTES_MAX]; // 60
    uint8_t Reserved[4];                  // 1084, never written by the program
} TTervunData;

/* The results of TervunEncode and TervunDecode. The program shows its own text for
 * TERVUN_RESULT_OK, the engine's (TervunLastErrorMSG) for every result above
 * TERVUN_RESULT_ABORTED, and nothing for TERVUN_RESULT_ABORTED and below. */
enum TervunResult {
    TERVUN_RESULT_OK = 0,
    TERVUN_RESULT_ABORTED = 1, /* stopped on request */
    TERVUN_RESULT_INVALID_CALL = 2,
    TERVUN_RESULT_NO_PASSPHRASE = 3,
    TERVUN_RESULT_SOURCE_ERROR = 4,
    TERVUN_RESULT_TARGET_ERROR = 5,
    TERVUN_RESULT_SAME_FILE = 6,
    TERVUN_RESULT_WRITE_ERROR = 7,
    TERVUN_RESULT_DISK_FULL = 8,
    TERVUN_RESULT_NOT_OUR_FILE = 9,
    TERVUN_RESULT_UNSUPPORTED_FORMAT = 10,
    TERVUN_RESULT_HEADER_DAMAGED = 11,
    TERVUN_RESULT_WRONG_KEY = 12,
    TERVUN_RESULT_DATA_DAMAGED = 13,
    TERVUN_RESULT_OUT_OF_MEMORY = 14
};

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
