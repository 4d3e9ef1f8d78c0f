// Public-key pairs of crypto.subtle (ECDSA, ECDH, RSA signatures and
// RSA-OAEP), through the bindings of a page: what they make, what they
// read back and the errors they give.

#include <string>

#include "blink/renderer/core/test_support/async_cases.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Keys are generated afresh in the scripts, so the expected texts hold only what does not depend
// on the key: sizes, names, outcomes of verification and error messages. A script may return a
// promise without awaiting it; as the body of an async function it still settles with that
// promise's value or rejection.
class PublicKeyCryptoTest : public AsyncCasesTest {
 protected:
  void SetUp() override {
    // The helpers below are put on the loaded page's window, so Load() has to come before Run().
    AsyncCasesTest::SetUp();
    Load("<!DOCTYPE html><html><body></body></html>");
    // Both helpers ask for extractable keys, so a case about a key that may not be exported has to
    // call generateKey itself. rsa also fixes the modulus at 1024 bits, the least that generateKey
    // accepts here, and the public exponent at the big-endian bytes 1, 0, 1, which is 65537; cases
    // with another modulus or exponent bypass it as well. The sizes expected in the RSA cases
    // follow from the 1024 bits: a signature or an RSA-OAEP ciphertext is 1024 / 8 = 128 bytes.
    Run("window.s = crypto.subtle; window.te = (t) => new TextEncoder().encode(t);"
        "window.ec = (name, curve, usages) => s.generateKey({ name, namedCurve: curve }, true, usages);"
        "window.rsa = (name, hash, usages) => s.generateKey({ name, hash, modulusLength: 1024,"
        "  publicExponent: new Uint8Array([1, 0, 1]) }, true, usages);");
  }
};

// An ECDSA signature is two numbers of the curve's size side by side: 2 * 32 = 64 bytes for P-256,
// 2 * 48 = 96 for P-384, and 2 * 66 = 132 for P-521, whose 521 bits round up to 66 bytes. The hash
// is part of each ECDSA call, so naming the algorithm by its string alone is a TypeError; an RSA
// key carries its hash from generation, and there the plain string is enough.
TEST_F(PublicKeyCryptoTest, SignaturesOfEachAlgorithm) {
  // Signing the same data twice tells the RSA schemes apart: RSASSA-PKCS1-v1_5 repeats its bytes
  // (the last true), RSA-PSS does not (the last false). A pair asked for with 'verify' alone is
  // refused because its private key would be left without usages. The modulus length 1000 is a
  // multiple of 8 and fails on the lower limit of 1024, and the exponent 2 fails because it is
  // even.
  const Case cases[] = {
      // Each curve: a signature of the right size that verifies, and fails
      // for other data.
      {"const out = []; for (const [curve, hash] of [['P-256', 'SHA-256'], ['P-384', 'SHA-384'], ['P-521', 'SHA-512']]) {"
       "  const k = await ec('ECDSA', curve, ['sign', 'verify']); const a = { name: 'ECDSA', hash };"
       "  const sig = await s.sign(a, k.privateKey, te('data'));"
       "  out.push([curve, sig.byteLength, await s.verify(a, k.publicKey, sig, te('data')),"
       "    await s.verify(a, k.publicKey, sig, te('other'))].join(':')); } return out.join();",
       "P-256:64:true:false,P-384:96:true:false,P-521:132:true:false"},
      {"const k = await rsa('RSASSA-PKCS1-v1_5', 'SHA-256', ['sign', 'verify']);"
       "const a = 'RSASSA-PKCS1-v1_5'; const sig = await s.sign(a, k.privateKey, te('m'));"
       "const again = await s.sign(a, k.privateKey, te('m'));"
       "return [sig.byteLength, await s.verify(a, k.publicKey, sig, te('m')),"
       "  await s.verify(a, k.publicKey, sig, te('n')),"
       "  new Uint8Array(sig).join() === new Uint8Array(again).join()].join();",
       "128,true,false,true"},
      // PSS signatures differ each time (salted) and verify only with the
      // salt length they were made with.
      {"const k = await rsa('RSA-PSS', 'SHA-384', ['sign', 'verify']);"
       "const a = { name: 'RSA-PSS', saltLength: 32 }; const sig = await s.sign(a, k.privateKey, te('m'));"
       "const again = await s.sign(a, k.privateKey, te('m'));"
       "return [await s.verify(a, k.publicKey, sig, te('m')),"
       "  await s.verify({ name: 'RSA-PSS', saltLength: 20 }, k.publicKey, sig, te('m')),"
       "  new Uint8Array(sig).join() === new Uint8Array(again).join()].join();",
       "true,false,false"},
      {"const k = await ec('ECDSA', 'P-256', ['sign', 'verify']);"
       "return s.sign({ name: 'ECDSA', hash: 'SHA-256' }, k.publicKey, te('x'));",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
      {"const k = await ec('ECDSA', 'P-256', ['sign']);"
       "return s.sign({ name: 'RSA-PSS', saltLength: 0 }, k.privateKey, te('x'));",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
      {"const k = await ec('ECDSA', 'P-256', ['sign']); return s.sign('ECDSA', k.privateKey, te('x'));",
       "error:TypeError:ECDSA: hash: Missing required property"},
      {"return ec('ECDSA', 'P-192', ['sign']);", "error:NotSupportedError:ECDSA: Unrecognized namedCurve"},
      {"return ec('ECDSA', 'P-256', ['verify']);",
       "error:SyntaxError:Usages cannot be empty when creating a key."},
      {"return ec('ECDSA', 'P-256', ['encrypt']);",
       "error:SyntaxError:Cannot create a key using the specified key usages."},
      {"return s.generateKey({ name: 'RSA-PSS', hash: 'SHA-256', modulusLength: 1000,"
       "  publicExponent: new Uint8Array([1, 0, 1]) }, true, ['sign']);",
       "error:OperationError:The modulus length must be a multiple of 8 from 1024 to 16384 bits"},
      {"return s.generateKey({ name: 'RSA-PSS', hash: 'SHA-256', modulusLength: 1024,"
       "  publicExponent: new Uint8Array([2]) }, true, ['sign']);",
       "error:OperationError:The public exponent is not valid"},
      {"const k = await rsa('RSA-PSS', 'SHA-256', ['sign', 'verify']); const a = k.publicKey.algorithm;"
       "return [k.publicKey.type, k.privateKey.type, k.publicKey.extractable, a.name, a.modulusLength,"
       "  a.publicExponent.join('.'), a.hash.name, k.publicKey.usages, k.privateKey.usages].join('|');",
       "public|private|true|RSA-PSS|1024|1.0.1|SHA-256|verify|sign"},
  };
  RunAsyncCases(cases, 10000);
}

// deriveBits with a null length returns the whole secret, 384 / 8 = 48 bytes for P-384. With 100
// bits it returns 13 bytes: 12 whole ones (96 bits) and one in which only the upper 4 bits are
// kept, hence the comparison with `ab[12] & 0xf0`. The AES-GCM key of 256 bits is the first 32
// bytes of the same secret.
TEST_F(PublicKeyCryptoTest, AgreementAndEncryption) {
  // The length 264 is one byte more than the 256 bits a P-256 secret has. A private key given as
  // `public` is refused with the same message as a key of another curve. RSA-OAEP takes at most
  // the modulus less two hashes and two bytes, 128 - 2 * 32 - 2 = 62 bytes, so 63 is the first
  // size to fail. The label must be the same on both sides: decrypting with 'M' what was encrypted
  // with 'L' is an OperationError, caught in the script so that it can stand beside the successful
  // result.
  const Case cases[] = {
      // Both sides of ECDH agree, as bits and as an AES key.
      {"const a = await ec('ECDH', 'P-384', ['deriveBits', 'deriveKey']);"
       "const b = await ec('ECDH', 'P-384', ['deriveBits']);"
       "const ab = new Uint8Array(await s.deriveBits({ name: 'ECDH', public: b.publicKey }, a.privateKey, null));"
       "const ba = new Uint8Array(await s.deriveBits({ name: 'ECDH', public: a.publicKey }, b.privateKey, 100));"
       "const key = await s.deriveKey({ name: 'ECDH', public: b.publicKey }, a.privateKey,"
       "  { name: 'AES-GCM', length: 256 }, true, ['encrypt']);"
       "const raw = new Uint8Array(await s.exportKey('raw', key));"
       "return [ab.length, ba.length, ab.slice(0, 12).join() === ba.slice(0, 12).join(),"
       "  ba[12] === (ab[12] & 0xf0), raw.join() === ab.slice(0, 32).join()].join();",
       "48,13,true,true,true"},
      {"const a = await ec('ECDH', 'P-256', ['deriveBits']); const b = await ec('ECDH', 'P-384', ['deriveBits']);"
       "return s.deriveBits({ name: 'ECDH', public: b.publicKey }, a.privateKey, 256);",
       "error:InvalidAccessError:The public key is not an ECDH public key of the same curve"},
      {"const a = await ec('ECDH', 'P-256', ['deriveBits']);"
       "return s.deriveBits({ name: 'ECDH', public: a.publicKey }, a.privateKey, 264);",
       "error:OperationError:The length provided is invalid for the algorithm."},
      {"const a = await ec('ECDH', 'P-256', ['deriveBits']);"
       "return s.deriveBits({ name: 'ECDH', public: a.privateKey }, a.privateKey, 256);",
       "error:InvalidAccessError:The public key is not an ECDH public key of the same curve"},
      {"const k = await rsa('RSA-OAEP', 'SHA-256', ['encrypt', 'decrypt']);"
       "const a = { name: 'RSA-OAEP', label: te('L') };"
       "const c = await s.encrypt(a, k.publicKey, te('secret'));"
       "const back = new TextDecoder().decode(await s.decrypt(a, k.privateKey, c));"
       "const wrong = await s.decrypt({ name: 'RSA-OAEP', label: te('M') }, k.privateKey, c).catch((e) => e.name);"
       "return [c.byteLength, back, wrong].join();",
       "128,secret,OperationError"},
      // Too much data for the modulus and the hash.
      {"const k = await rsa('RSA-OAEP', 'SHA-256', ['encrypt', 'decrypt']);"
       "return s.encrypt('RSA-OAEP', k.publicKey, new Uint8Array(63));",
       "error:OperationError:The operation failed for an operation-specific reason"},
  };
  RunAsyncCases(cases, 10000);
}

// A key read back is tested by use, against the half that never left: imported public keys verify
// a signature of the original private key, and imported private keys make signatures that the
// original public key verifies. ECDSA signatures are not compared byte for byte. JWK member names
// are sorted before they are joined, so the case does not depend on the order in which the export
// writes them.
TEST_F(PublicKeyCryptoTest, ImportExportAndWrapping) {
  // A P-521 coordinate is 66 bytes, and base64url turns each 3 bytes into 4 characters: 66 / 3 * 4
  // = 88. The off-curve point has the right form for P-256, 1 + 32 + 32 = 65 bytes with the
  // leading 4 of an uncompressed point, so only the curve check can refuse it. For the 'jwk'
  // unwrapping error, `w` also has 'encrypt': the script makes a ciphertext that decrypts properly
  // under the same iv but holds broken JSON, and the failure comes from parsing, not from AES-GCM.
  const Case cases[] = {
      // Every format a key pair has reads back to a key that works with
      // the other half.
      {"const k = await ec('ECDSA', 'P-256', ['sign', 'verify']); const a = { name: 'ECDSA', hash: 'SHA-256' };"
       "const imp = { name: 'ECDSA', namedCurve: 'P-256' }; const sig = await s.sign(a, k.privateKey, te('m'));"
       "const out = [];"
       "for (const f of ['spki', 'raw', 'jwk']) { const pub = await s.importKey(f, await s.exportKey(f, k.publicKey), imp, true, ['verify']);"
       "  out.push(f + ':' + await s.verify(a, pub, sig, te('m'))); }"
       "for (const f of ['pkcs8', 'jwk']) { const priv = await s.importKey(f, await s.exportKey(f, k.privateKey), imp, true, ['sign']);"
       "  out.push(f + ':' + await s.verify(a, k.publicKey, await s.sign(a, priv, te('m')), te('m'))); }"
       "return out.join();",
       "spki:true,raw:true,jwk:true,pkcs8:true,jwk:true"},
      {"const k = await rsa('RSASSA-PKCS1-v1_5', 'SHA-512', ['sign', 'verify']);"
       "const j = await s.exportKey('jwk', k.privateKey); const p = await s.exportKey('jwk', k.publicKey);"
       "const imp = { name: 'RSASSA-PKCS1-v1_5', hash: 'SHA-512' };"
       "const priv = await s.importKey('jwk', j, imp, false, ['sign']);"
       "const pub = await s.importKey('spki', await s.exportKey('spki', k.publicKey), imp, false, ['verify']);"
       "const sig = await s.sign('RSASSA-PKCS1-v1_5', priv, te('m'));"
       "return [j.kty, j.alg, j.e, Object.keys(j).sort().join(' '), Object.keys(p).sort().join(' '),"
       "  await s.verify('RSASSA-PKCS1-v1_5', pub, sig, te('m'))].join('|');",
       "RSA|RS512|AQAB|alg d dp dq e ext key_ops kty n p q qi|alg e ext key_ops kty n|true"},
      {"const k = await ec('ECDH', 'P-521', ['deriveBits']); const j = await s.exportKey('jwk', k.privateKey);"
       "return [j.kty, j.crv, j.x.length, j.y.length, j.d.length, j.key_ops].join();",
       "EC,P-521,88,88,88,deriveBits"},
      {"const k = await ec('ECDSA', 'P-256', ['sign']); return s.exportKey('spki', k.privateKey);",
       "error:InvalidAccessError:The key is not of the expected type"},
      {"const k = await ec('ECDSA', 'P-256', ['sign']); return s.exportKey('raw', k.privateKey);",
       "error:InvalidAccessError:The key is not of the expected type"},
      {"const k = await ec('ECDSA', 'P-256', ['sign']);"
       "const sk = await s.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign']);"
       "return s.exportKey('pkcs8', sk.privateKey);",
       "error:InvalidAccessError:key is not extractable"},
      {"return s.importKey('spki', new Uint8Array([48, 3, 2, 1, 0]), { name: 'ECDSA', namedCurve: 'P-256' }, true, ['verify']);",
       "error:DataError:The key data is not a valid spki key"},
      // A point off the curve.
      {"const p = new Uint8Array(65); p[0] = 4; p[64] = 1;"
       "return s.importKey('raw', p, { name: 'ECDH', namedCurve: 'P-256' }, true, []);",
       "error:DataError:The key is not a valid point of the curve"},
      {"const k = await ec('ECDSA', 'P-384', ['sign']);"
       "return s.importKey('spki', await s.exportKey('spki', k.publicKey), { name: 'ECDSA', namedCurve: 'P-256' }, true, ['verify']);",
       "error:DataError:The key's curve is not the requested one"},
      {"const k = await ec('ECDSA', 'P-256', ['sign']); const j = await s.exportKey('jwk', k.publicKey);"
       "return s.importKey('jwk', { ...j, crv: 'P-384' }, { name: 'ECDSA', namedCurve: 'P-256' }, true, ['verify']);",
       "error:DataError:The JWK's \"crv\" member specifies a different curve than requested"},
      {"const k = await rsa('RSA-OAEP', 'SHA-256', ['encrypt', 'decrypt']); const j = await s.exportKey('jwk', k.publicKey);"
       "return s.importKey('jwk', j, { name: 'RSA-OAEP', hash: 'SHA-1' }, true, ['encrypt']);",
       "error:DataError:The JWK \"alg\" member was inconsistent with that specified by the Web Crypto call"},
      {"const k = await ec('ECDSA', 'P-256', ['sign']);"
       "return s.importKey('spki', await s.exportKey('spki', k.publicKey), { name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign']);",
       "error:SyntaxError:Cannot create a key using the specified key usages."},
      {"return s.importKey('raw', new Uint8Array(8), { name: 'RSA-PSS', hash: 'SHA-256' }, true, ['verify']);",
       "error:NotSupportedError:RSA-PSS: Unsupported import key format: raw"},
      // Wrapping: a private key under AES-GCM as pkcs8 and as a JSON web
      // key, an AES key under RSA-OAEP.
      {"const k = await ec('ECDSA', 'P-256', ['sign', 'verify']);"
       "const w = await s.generateKey({ name: 'AES-GCM', length: 256 }, false, ['wrapKey', 'unwrapKey']);"
       "const out = []; for (const f of ['pkcs8', 'jwk']) { const iv = crypto.getRandomValues(new Uint8Array(12));"
       "  const wrapped = await s.wrapKey(f, k.privateKey, w, { name: 'AES-GCM', iv });"
       "  const back = await s.unwrapKey(f, wrapped, w, { name: 'AES-GCM', iv }, { name: 'ECDSA', namedCurve: 'P-256' }, false, ['sign']);"
       "  const sig = await s.sign({ name: 'ECDSA', hash: 'SHA-256' }, back, te('m'));"
       "  out.push(f + ':' + back.type + ':' + await s.verify({ name: 'ECDSA', hash: 'SHA-256' }, k.publicKey, sig, te('m'))); }"
       "return out.join();",
       "pkcs8:private:true,jwk:private:true"},
      {"const r = await rsa('RSA-OAEP', 'SHA-256', ['wrapKey', 'unwrapKey']);"
       "const aes = await s.generateKey({ name: 'AES-CBC', length: 128 }, true, ['encrypt']);"
       "const wrapped = await s.wrapKey('raw', aes, r.publicKey, 'RSA-OAEP');"
       "const back = await s.unwrapKey('raw', wrapped, r.privateKey, 'RSA-OAEP', 'AES-CBC', true, ['encrypt']);"
       "return new Uint8Array(await s.exportKey('raw', back)).join() === new Uint8Array(await s.exportKey('raw', aes)).join();",
       "true"},
      {"const r = await rsa('RSA-OAEP', 'SHA-256', ['encrypt', 'decrypt']);"
       "const aes = await s.generateKey({ name: 'AES-CBC', length: 128 }, true, ['encrypt']);"
       "return s.wrapKey('raw', aes, r.publicKey, 'RSA-OAEP');",
       "error:InvalidAccessError:The requested operation is not valid for the provided key."},
      {"const w = await s.generateKey({ name: 'AES-GCM', length: 128 }, false, ['wrapKey', 'unwrapKey', 'encrypt']);"
       "const iv = new Uint8Array(12); const junk = await s.encrypt({ name: 'AES-GCM', iv }, w, te('{not json'));"
       "return s.unwrapKey('jwk', junk, w, { name: 'AES-GCM', iv }, 'AES-GCM', true, ['encrypt']);",
       "error:DataError:The unwrapped key is not a JSON web key"},
  };
  // Results are compared as text, which is why the case that returns a bare boolean expects
  // "true". To be wrapped, a key must itself be extractable, while the wrapping key need not be:
  // `w` is made with false. The wrapping key needs 'wrapKey' among its usages; 'encrypt' does not
  // stand in for it.
  RunAsyncCases(cases, 10000);
}

}  // namespace
}  // namespace blink
