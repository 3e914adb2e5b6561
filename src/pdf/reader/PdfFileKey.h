// The key with which the objects of an encrypted document are decrypted.
#pragma once

#include <cstdint>

struct PdfFileKey {
    static constexpr int kMaxLength = 32;
    enum CipherKind { Rc4 = 0, Aes128 = 1, Aes256 = 2 };

    uint8_t bytes[kMaxLength] = {};
    int length = 0;  // at most kMaxLength
    int cipherKind = Rc4;
};
