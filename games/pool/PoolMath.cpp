/*
 * Multiplies into a fresh result, so a caller may assign the product back to one of its own
 * factors.
 */
#include "games/pool/PoolMath.h"

namespace pool {

MatrixF multiplyMatrices(const MatrixF& a, const MatrixF& b) {
    MatrixF out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, column);
            out(row, column) = sum;
        }
    }
    return out;
}

}  // namespace pool
