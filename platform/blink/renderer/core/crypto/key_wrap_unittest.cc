// AES-KW keys of crypto.subtle through the bindings of a page: the wrap of
// RFC 3394's own examples, keys wrapped and unwrapped, and what is refused.

#include <string>

#include "blink/renderer/core/test_support/async_cases.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class KeyWrapTest : public AsyncCasesTest {
 protected:
  void SetUp() override {
    AsyncCasesTest::SetUp();
    Load("<!DOCTYPE html><html><body></body></html>");
    Run("window.s = crypto.subtle;"
        "window.hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');"
        "window.unhex = (h) => new Uint8Array(h.match(/../g).map((x) => parseInt(x, 16)));"
        "window.kek = (h, usages) => s.importKey('raw', unhex(h), 'AES-KW', true, usages || ['wrapKey', 'unwrapKey']);"
        "window.data = (h) => s.importKey('raw', unhex(h), 'AES-GCM', true, ['encrypt']);");
  }
};

TEST_F(KeyWrapTest, AesKw) {
  const Case cases[] = {
      // RFC 3394 4.1 and 4.6: 128 bits of key data under a 128-bit and a
      // 256-bit key-encryption key.
      {"const w = await s.wrapKey('raw', await data('00112233445566778899aabbccddeeff'),"
       "  await kek('000102030405060708090a0b0c0d0e0f'), 'AES-KW'); return hex(w);",
       "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"},
      {"const w = await s.wrapKey('raw', await data('00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f'),"
       "  await kek('000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f'), 'AES-KW'); return hex(w);",
       "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"},
      // Unwrapped back into a working key.
      {"const k = await kek('000102030405060708090a0b0c0d0e0f');"
       "const key = await s.unwrapKey('raw', unhex('1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5'), k, 'AES-KW',"
       "  'AES-GCM', true, ['encrypt']); return [key.algorithm.name, key.algorithm.length, hex(await s.exportKey('raw', key))].join();",
       "AES-GCM,128,00112233445566778899aabbccddeeff"},
      // A wrapped key changed by one bit, or unwrapped under another key, fails.
      {"const k = await kek('000102030405060708090a0b0c0d0e0f');"
       "return await s.unwrapKey('raw', unhex('1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe4'), k, 'AES-KW',"
       "  'AES-GCM', true, ['encrypt']);",
       "error:OperationError:The wrapped key could not be unwrapped."},
      {"const k = await kek('100102030405060708090a0b0c0d0e0f');"
       "return await s.unwrapKey('raw', unhex('1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5'), k, 'AES-KW',"
       "  'AES-GCM', true, ['encrypt']);",
       "error:OperationError:The wrapped key could not be unwrapped."},
      // A JSON web key is not a multiple of 8 bytes long in general.
      {"const k = await s.generateKey({ name: 'AES-KW', length: 256 }, true, ['wrapKey']);"
       "const hmac = await s.importKey('raw', new Uint8Array(5), { name: 'HMAC', hash: 'SHA-256' }, true, ['sign']);"
       "return await s.wrapKey('raw', hmac, k, 'AES-KW');",
       "error:OperationError:The key to wrap must be a multiple of 8 bytes, at least 16."},
      // Generated keys, their algorithm and JSON web key.
      {"const k = await s.generateKey({ name: 'AES-KW', length: 192 }, true, ['wrapKey', 'unwrapKey']);"
       "const jwk = await s.exportKey('jwk', k);"
       "return [k.algorithm.name, k.algorithm.length, k.type, k.usages.join('+'), jwk.alg, jwk.kty].join();",
       "AES-KW,192,secret,wrapKey+unwrapKey,A192KW,oct"},
      // It wraps keys only.
      {"return await s.generateKey({ name: 'AES-KW', length: 128 }, true, ['encrypt']);",
       "error:SyntaxError:Cannot create a key using the specified key usages."},
      {"const k = await kek('000102030405060708090a0b0c0d0e0f');"
       "return await s.encrypt('AES-KW', k, new Uint8Array(16));",
       "error:NotSupportedError:AES-KW: Unsupported operation: encrypt"},
      {"return await s.importKey('raw', new Uint8Array(20), 'AES-KW', true, ['wrapKey']);",
       "error:DataError:AES key data must be 128 or 256 bits"},
      {"const k = await kek('000102030405060708090a0b0c0d0e0f', ['unwrapKey']);"
       "return await s.wrapKey('raw', await data('00112233445566778899aabbccddeeff'), k, 'AES-KW');",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
  };
  RunAsyncCases(cases);
}

}  // namespace
}  // namespace blink
