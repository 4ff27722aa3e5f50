/* trvcore: cipher primitives and file eraser on caller-owned buffers.
 *
 * No function allocates memory for the caller or keeps a pointer past the
 * call; none checks pointers or buffer sizes. A matrix size other than
 * 128, 256, 512 or 1024 counts as 128, except in ByteCrypt/ByteCryptMMX,
 * which then change nothing. Only FileEraser reports failure. */
#ifndef TRVCORE_H
#define TRVCORE_H

#include "trv_matrix.h" /* TRV_MATRIX_BYTES_MAX, the largest matrix size */

#include <stdint.h>

#if defined(_WIN32)
#define TRV_API __declspec(dllexport)
#else
#define TRV_API __attribute__((visibility("default")))
#endif

/* Fixed sizes in bytes. */
#define TRV_MATRIX_BYTES_MIN 128        /* smallest matrix size; an unlisted size counts as this */
#define TRV_STDBUF_BYTES 1024           /* the built-in standard table */
#define TRV_IV_BYTES 5000000            /* one IV stream */
#define TRV_DATASHIFT_BYTES_MAX 5000000 /* most bytes that one data shift permutes */
#define TRV_SSE_ALIGNMENT 16            /* buffer alignment of the _SSE forms */

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* Code matrix */
/* One change step of matrix[size] under key[size]; key may be matrix itself. */
TRV_API void ChangeCodeMatrix(const uint8_t *key, uint8_t *matrix, int32_t size);
/* out[size] = base[size] mixed with the 8-bit text and spread; base may be out. */
TRV_API void CreateCodeMatrixA(const char *text, const uint8_t *base, uint8_t *out, int32_t size);
/* As CreateCodeMatrixA for a zero-terminated UTF-16 text. */
TRV_API void CreateCodeMatrixW(const char16_t *text, const uint8_t *base, uint8_t *out,
                               int32_t size);
/* Copies the built-in standard table into buf. */
TRV_API void InitSTDBuf(uint8_t buf[TRV_STDBUF_BYTES]);

/* Matrix utilities and printed forms */
/* 1 when the first size bytes of a and b are equal, else 0. */
TRV_API uint8_t CompareDigest(const uint8_t *a, const uint8_t *b, int32_t size);
/* Copies size bytes, source first. */
TRV_API void CopyDigest(const uint8_t *src, uint8_t *dst, int32_t size);
/* As CopyDigest; both buffers aligned to TRV_SSE_ALIGNMENT. */
TRV_API void CopyDigest_SSE(const uint8_t *src, uint8_t *dst, int32_t size);
/* The matrix's ASCII letters and digits in order; the text is the library's, valid until the next
 * call. */
TRV_API const char *PrintDigestA(const uint8_t *matrix, int32_t size);
/* As PrintDigestA, as UTF-16. */
TRV_API const char16_t *PrintDigestW(const uint8_t *matrix, int32_t size);
/* The matrix as 2*size small hex digits; the text is the library's, valid until the next call. */
TRV_API const char *PrintDigestHexA(const uint8_t *matrix, int32_t size);
/* As PrintDigestHexA, as UTF-16. */
TRV_API const char16_t *PrintDigestHexW(const uint8_t *matrix, int32_t size);

/* Keystream cipher */
/* XORs data[length] with a stream from matrix (advanced) under key; unlisted size: no-op. */
TRV_API void ByteCrypt(uint8_t *data, const uint8_t *key, uint8_t *matrix, int32_t size,
                       int32_t length);
/* Word form; data holds 8*(length/8+1) bytes (exactly TRV_IV_BYTES for length TRV_IV_BYTES). */
TRV_API void ByteCryptMMX(uint8_t *data, const uint8_t *key, uint8_t *matrix, int32_t size,
                          int32_t length);

/* IV stream */
/* Fills iv from matrix (advanced in place) under key. */
TRV_API void CBC_Init_IV(uint8_t iv[TRV_IV_BYTES], const uint8_t *key, uint8_t *matrix,
                         int32_t size);
/* data[i] ^= iv[i] for i < length (length <= TRV_IV_BYTES). */
TRV_API void CBC_Crypt(uint8_t *data, const uint8_t *iv, int32_t length);
/* As CBC_Crypt; both buffers aligned to TRV_SSE_ALIGNMENT. */
TRV_API void CBC_Crypt_SSE(uint8_t *data, const uint8_t *iv, int32_t length);
/* Copies a whole IV stream, destination first. */
TRV_API void CBC_Copy(uint8_t dst[TRV_IV_BYTES], const uint8_t src[TRV_IV_BYTES]);
/* As CBC_Copy; both buffers aligned to TRV_SSE_ALIGNMENT. */
TRV_API void CBC_Copy_SSE(uint8_t dst[TRV_IV_BYTES], const uint8_t src[TRV_IV_BYTES]);

/* Data shift */
/* Permutes the first 16*min(length/16, TRV_DATASHIFT_BYTES_MAX/16) bytes in place. */
TRV_API void DataShift_Encode(uint8_t *data, int64_t length);
/* Inverse of DataShift_Encode for the same length. */
TRV_API void DataShift_Decode(uint8_t *data, int64_t length);

/* Base64 with CR LF line breaks */
/* Writes Base64 of src in lines of width/4 groups (16 when width < 4); returns characters written,
 * no zero. */
TRV_API int32_t Base64EncodeBinCR(const uint8_t *src, char *dst, uint32_t srclen, uint32_t width);
/* Decodes srclen characters skipping white space; a group begun is completed past srclen; returns
 * bytes written. */
TRV_API int32_t Base64DecodeBinCR(const char *src, uint8_t *dst, uint32_t srclen);

/* File eraser */
/* The results of FileEraser. */
#define TRV_ERASE_OK 0          /* erased */
#define TRV_ERASE_NOT_FOUND 1   /* no such file */
#define TRV_ERASE_DENIED 2      /* access denied, write-protected or in use */
#define TRV_ERASE_SHORT_WRITE 3 /* a write fell short */
/* Refused before any write, the file untouched: its file system keeps old copies of the data
 * (copy-on-write, blocks shared with another file), which overwriting in place cannot reach. */
#define TRV_ERASE_KEEPS_COPIES 4
#define TRV_ERASE_FAILED 99 /* anything else */
/* Overwrites, truncates, renames and deletes the file; returns one of the TRV_ERASE_ results. */
TRV_API int32_t FileEraser(const char16_t *path, int32_t passes, int32_t *progress);

/* Platform layer: the handler FileEraser calls to serve the host's event queue; NULL serves
 * nothing. */
TRV_API void TRVSetMessageHandler(void (*handler)(void));

#ifdef __cplusplus
}
#endif

#endif
