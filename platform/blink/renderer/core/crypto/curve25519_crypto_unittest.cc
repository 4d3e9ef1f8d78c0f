// Ed25519 signatures and X25519 agreement of crypto.subtle through the
// bindings of a page: RFC 8032's and RFC 7748's own examples, keys made,
// read and written in each format, and what is refused.

#include <string>

#include "blink/renderer/core/test_support/async_cases.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A case is a pair: a script that runs as the body of an async function (it uses await and return)
// and the text its result must equal. A rejected promise is expected as "error:", the exception's
// name and its message, so a change of wording in the bindings fails the case. Adjacent C++
// literals join with no space or newline between them: statements need their semicolons, and a //
// comment inside a script would swallow the rest of it.
class Curve25519CryptoTest : public AsyncCasesTest {
 protected:
  void SetUp() override {
    // The base is set up first, then the page is loaded, and only then are the helpers defined,
    // because they live on the window of that page.
    AsyncCasesTest::SetUp();
    Load("<!DOCTYPE html><html><body></body></html>");
    // hex pads every byte to two digits, so 0x0b gives "0b" and a result has twice as many digits
    // as bytes. unhex reads digits in pairs and needs at least one pair, since match() gives null
    // for an empty string. pkcs8 takes the last byte of the algorithm's identifier ('70' for
    // Ed25519, '6e' for X25519) and a private key of exactly 64 hex digits, as the lengths in the
    // prefix are fixed.
    Run("window.s = crypto.subtle; window.te = (t) => new TextEncoder().encode(t);"
        "window.hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');"
        "window.unhex = (h) => new Uint8Array(h.match(/../g).map((x) => parseInt(x, 16)));"
        // RFC 8410's PKCS #8 prefix before a 32-byte private key.
        "window.pkcs8 = (oid, h) => unhex('302e020100300506032b65' + oid + '04220420' + h);");
  }
};

// Ed25519 signatures are deterministic, so a known key and message must give the published bytes,
// and the key read back from its JWK must sign 'hello' exactly as the generated one did. In the
// first case only the private key is imported; the `x` of the exported JWK shows that the public
// half was derived from it. atob() does not know the URL-safe alphabet, hence the replacing of -
// and _ before it.
TEST_F(Curve25519CryptoTest, Ed25519) {
  // verify() answers false, not an error, for another message, for a signature with one bit
  // flipped and for one cut to 63 bytes. In the generated pair 64 is the signature, 32 the raw
  // public key and 44 its spki form, a 12-byte header before those 32 bytes. The usages asked for
  // are divided: 'verify' goes to the public key, 'sign' to the private one.
  const Case cases[] = {
      // RFC 8032 7.1, test 2: the signature of one byte, and its public key.
      {"const k = await s.importKey('pkcs8', pkcs8('70', '4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb'),"
       "  'Ed25519', true, ['sign']); const sig = await s.sign('Ed25519', k, unhex('72'));"
       "const jwk = await s.exportKey('jwk', k); return [hex(sig), jwk.kty, jwk.crv,"
       "  hex(Uint8Array.from(atob(jwk.x.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0)))].join();",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00,"
       "OKP,Ed25519,3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"},
      {"const pub = await s.importKey('raw', unhex('3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c'),"
       "  'Ed25519', true, ['verify']);"
       "const sig = unhex('92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00');"
       "const bad = sig.slice(); bad[0] ^= 1;"
       "return [await s.verify('Ed25519', pub, sig, unhex('72')), await s.verify('Ed25519', pub, sig, unhex('73')),"
       "  await s.verify('Ed25519', pub, bad, unhex('72')), await s.verify('Ed25519', pub, sig.slice(1), unhex('72'))].join();",
       "true,false,false,false"},
      // A generated pair signs and verifies; each half goes out and back in.
      {"const k = await s.generateKey('Ed25519', true, ['sign', 'verify']);"
       "const sig = await s.sign({ name: 'Ed25519' }, k.privateKey, te('hello'));"
       "const spki = await s.exportKey('spki', k.publicKey); const raw = await s.exportKey('raw', k.publicKey);"
       "const again = await s.importKey('spki', spki, 'Ed25519', false, ['verify']);"
       "const fromJwk = await s.importKey('jwk', await s.exportKey('jwk', k.privateKey), 'Ed25519', true, ['sign']);"
       "const sig2 = await s.sign('Ed25519', fromJwk, te('hello'));"
       "return [sig.byteLength, await s.verify('Ed25519', again, sig, te('hello')), raw.byteLength, spki.byteLength,"
       "  hex(sig) === hex(sig2), k.publicKey.algorithm.name, k.publicKey.type, k.privateKey.type,"
       "  k.publicKey.usages.join('+'), k.privateKey.usages.join('+'), JSON.stringify(k.privateKey.algorithm)].join();",
       "64,true,32,44,true,Ed25519,public,private,verify,sign,{\"name\":\"Ed25519\"}"},
      {"return await s.generateKey('Ed25519', true, ['deriveBits']);",
       "error:SyntaxError:Cannot create a key using the specified key usages."},
      {"return await s.importKey('raw', new Uint8Array(31), 'Ed25519', true, ['verify']);",
       "error:DataError:The key data is not a valid raw key"},
      {"const k = await s.generateKey('Ed25519', true, ['sign', 'verify']);"
       "return await s.exportKey('raw', k.privateKey);",
       "error:InvalidAccessError:The key is not of the expected type"},
      // A JSON web key whose public half is not its private key's.
      {"const a = await s.exportKey('jwk', (await s.generateKey('Ed25519', true, ['sign'])).privateKey);"
       "const b = await s.exportKey('jwk', (await s.generateKey('Ed25519', true, ['sign'])).privateKey);"
       "return await s.importKey('jwk', { ...a, x: b.x }, 'Ed25519', true, ['sign']);",
       "error:DataError:The JWK does not hold a valid Ed25519 key"},
      // An X25519 key does not sign.
      {"const k = await s.generateKey('X25519', true, ['deriveBits']);"
       "return await s.sign('Ed25519', k.privateKey, te('x'));",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
  };
  RunAsyncCases(cases);
}

// Agreement needs a private key with a derive usage and the other side's public key, which is
// imported or generated with no usages at all; that is why the public half of a generated pair
// reports a usage count of 0.
TEST_F(Curve25519CryptoTest, X25519) {
  // Lengths are in bits. 256 gives the whole 32-byte secret; 128 gives its first 16 bytes, which
  // is why the first 32 hex digits of `ab` are compared with `ba`; 512 asks for more than the
  // secret has and is refused. In the last case the import's rejection is caught inside the
  // script, so that its name can be reported after the JWK fields in one string.
  const Case cases[] = {
      // RFC 7748 6.1: Alice's private key with Bob's public key.
      {"const alice = await s.importKey('pkcs8', pkcs8('6e', '77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a'),"
       "  'X25519', true, ['deriveBits']);"
       "const bob = await s.importKey('raw', unhex('de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f'), 'X25519', true, []);"
       "return hex(await s.deriveBits({ name: 'X25519', public: bob }, alice, 256));",
       "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"},
      // Both sides of a generated pair agree; a shorter length is cut.
      {"const a = await s.generateKey('X25519', true, ['deriveBits', 'deriveKey']);"
       "const b = await s.generateKey({ name: 'X25519' }, true, ['deriveBits']);"
       "const ab = await s.deriveBits({ name: 'X25519', public: b.publicKey }, a.privateKey, 256);"
       "const ba = await s.deriveBits({ name: 'X25519', public: a.publicKey }, b.privateKey, 128);"
       "return [hex(ab).slice(0, 32) === hex(ba), ab.byteLength, a.publicKey.usages.length,"
       "  a.privateKey.usages.join('+')].join();",
       "true,32,0,deriveBits+deriveKey"},
      {"const a = await s.generateKey('X25519', true, ['deriveKey']);"
       "const b = await s.generateKey('X25519', true, ['deriveKey']);"
       "const key = await s.deriveKey({ name: 'X25519', public: b.publicKey }, a.privateKey,"
       "  { name: 'AES-GCM', length: 256 }, true, ['encrypt']);"
       "return [key.algorithm.name, key.algorithm.length, (await s.exportKey('raw', key)).byteLength].join();",
       "AES-GCM,256,32"},
      // A small-order public point (all zeros) gives no secret.
      {"const a = await s.generateKey('X25519', true, ['deriveBits']);"
       "const zero = await s.importKey('raw', new Uint8Array(32), 'X25519', true, []);"
       "return await s.deriveBits({ name: 'X25519', public: zero }, a.privateKey, 256);",
       "error:OperationError:The operation failed for an operation-specific reason"},
      {"const a = await s.generateKey('X25519', true, ['deriveBits']);"
       "const e = await s.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits']);"
       "return await s.deriveBits({ name: 'X25519', public: e.publicKey }, a.privateKey, 256);",
       "error:InvalidAccessError:The public key is not an X25519 public key of the same curve"},
      {"const a = await s.generateKey('X25519', true, ['deriveBits']);"
       "return await s.deriveBits({ name: 'X25519', public: a.publicKey }, a.privateKey, 512);",
       "error:OperationError:The length provided is invalid for the algorithm."},
      // Keys of one curve are not read as the other's.
      {"const k = await s.generateKey('X25519', true, ['deriveBits']);"
       "return await s.importKey('pkcs8', await s.exportKey('pkcs8', k.privateKey), 'Ed25519', true, ['sign']);",
       "error:DataError:The key data is not a valid pkcs8 key"},
      {"const k = await s.generateKey('X25519', true, ['deriveBits']);"
       "const jwk = await s.exportKey('jwk', k.privateKey);"
       "return [jwk.kty, jwk.crv, typeof jwk.d, typeof jwk.x].join() + '|' +"
       "  (await s.importKey('jwk', { ...jwk, crv: 'Ed25519' }, 'X25519', true, ['deriveBits']).catch((e) => e.name));",
       "OKP,X25519,string,string|DataError"},
  };
  RunAsyncCases(cases);
}

}  // namespace
}  // namespace blink
