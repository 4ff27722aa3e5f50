/* The largest code matrix, which is also the key matrix of the engine record: trvcore's
 * routines and the crypt engine's record share this size. */
#ifndef TRV_MATRIX_H
#define TRV_MATRIX_H

#define TRV_MATRIX_BYTES_MAX 1024 /* largest matrix size */

#endif
