'use strict';

// Public-key pairs of a page's crypto.subtle against Node's: keys one side
// makes and exports, the other imports; signatures one makes, the other
// checks; secrets both agree on; what one encrypts, the other opens.
const assert = require('node:assert');
const path = require('node:path');
const { webcrypto } = require('node:crypto');
const { BrowserWindow } = require('kestrune');
const { withTimeout, runWhenReady } = require('../support/gui');

const subtle = webcrypto.subtle;
const hex = (b) => Buffer.from(b).toString('hex');
const unhex = (h) => Buffer.from(h, 'hex');
const message = Buffer.from('signed by one side, checked by the other');

let js;

async function ecdsa() {
  for (const [curve, hash] of [['P-256', 'SHA-256'], ['P-384', 'SHA-384'], ['P-521', 'SHA-512']]) {
    const alg = { name: 'ECDSA', namedCurve: curve };
    const sign = { name: 'ECDSA', hash };
    // The page's key and signature, checked by Node.
    const page = await js(`(async () => {
      const k = await s.generateKey(${JSON.stringify(alg)}, true, ['sign', 'verify']);
      return { spki: hex(await s.exportKey('spki', k.publicKey)), jwk: await s.exportKey('jwk', k.publicKey),
        pkcs8: hex(await s.exportKey('pkcs8', k.privateKey)),
        sig: hex(await s.sign(${JSON.stringify(sign)}, k.privateKey, unhex('${hex(message)}'))) };
    })()`);
    for (const [format, data] of [['spki', unhex(page.spki)], ['jwk', page.jwk]]) {
      const key = await subtle.importKey(format, data, alg, true, ['verify']);
      assert.ok(await subtle.verify(sign, key, unhex(page.sig), message), `${curve} ${format}`);
    }
    // The page's private key works in Node too.
    const nodePrivate = await subtle.importKey('pkcs8', unhex(page.pkcs8), alg, true, ['sign']);
    const nodeSig = await subtle.sign(sign, nodePrivate, message);
    const nodePublic = await subtle.importKey('spki', unhex(page.spki), alg, true, ['verify']);
    assert.ok(await subtle.verify(sign, nodePublic, nodeSig, message), curve);

    // Node's key, in each private format, signs in the page.
    const pair = await subtle.generateKey(alg, true, ['sign', 'verify']);
    for (const format of ['pkcs8', 'jwk']) {
      const exported = await subtle.exportKey(format, pair.privateKey);
      const data = format === 'jwk' ? JSON.stringify(exported) : `unhex('${hex(exported)}')`;
      const sig = await js(`(async () => {
        const k = await s.importKey('${format}', ${data}, ${JSON.stringify(alg)}, false, ['sign']);
        return hex(await s.sign(${JSON.stringify(sign)}, k, unhex('${hex(message)}')));
      })()`);
      assert.ok(await subtle.verify(sign, pair.publicKey, unhex(sig), message), `${curve} ${format} from Node`);
    }
  }
}

async function ecdh() {
  for (const curve of ['P-256', 'P-384', 'P-521']) {
    const alg = { name: 'ECDH', namedCurve: curve };
    const pair = await subtle.generateKey(alg, true, ['deriveBits']);
    const nodeRaw = hex(await subtle.exportKey('raw', pair.publicKey));
    const page = await js(`(async () => {
      const k = await s.generateKey(${JSON.stringify(alg)}, true, ['deriveBits']);
      const peer = await s.importKey('raw', unhex('${nodeRaw}'), ${JSON.stringify(alg)}, true, []);
      return { raw: hex(await s.exportKey('raw', k.publicKey)),
        bits: hex(await s.deriveBits({ name: 'ECDH', public: peer }, k.privateKey, null)) };
    })()`);
    const peer = await subtle.importKey('raw', unhex(page.raw), alg, true, []);
    const bits = await subtle.deriveBits({ name: 'ECDH', public: peer }, pair.privateKey,
      { 'P-256': 256, 'P-384': 384, 'P-521': 528 }[curve]);
    assert.strictEqual(page.bits, hex(bits), curve);
  }
}

async function rsa() {
  const rsaAlg = (name, hash) => ({ name, hash, modulusLength: 2048, publicExponent: new Uint8Array([1, 0, 1]) });
  // PKCS #1 v1.5 signatures are the same bytes on both sides.
  {
    const alg = rsaAlg('RSASSA-PKCS1-v1_5', 'SHA-256');
    const pair = await subtle.generateKey(alg, true, ['sign', 'verify']);
    const jwk = await subtle.exportKey('jwk', pair.privateKey);
    const sig = await js(`(async () => {
      const k = await s.importKey('jwk', ${JSON.stringify(jwk)}, { name: 'RSASSA-PKCS1-v1_5', hash: 'SHA-256' }, false, ['sign']);
      return hex(await s.sign('RSASSA-PKCS1-v1_5', k, unhex('${hex(message)}')));
    })()`);
    assert.strictEqual(sig, hex(await subtle.sign('RSASSA-PKCS1-v1_5', pair.privateKey, message)));
  }
  // PSS: the page's signatures check in Node.
  {
    const page = await js(`(async () => {
      const k = await s.generateKey({ name: 'RSA-PSS', hash: 'SHA-512', modulusLength: 2048,
        publicExponent: new Uint8Array([1, 0, 1]) }, true, ['sign', 'verify']);
      return { spki: hex(await s.exportKey('spki', k.publicKey)),
        sig: hex(await s.sign({ name: 'RSA-PSS', saltLength: 64 }, k.privateKey, unhex('${hex(message)}'))) };
    })()`);
    const key = await subtle.importKey('spki', unhex(page.spki), { name: 'RSA-PSS', hash: 'SHA-512' }, true, ['verify']);
    assert.ok(await subtle.verify({ name: 'RSA-PSS', saltLength: 64 }, key, unhex(page.sig), message));
    assert.ok(!await subtle.verify({ name: 'RSA-PSS', saltLength: 32 }, key, unhex(page.sig), message));
  }
  // OAEP both ways, with a label.
  {
    const label = Buffer.from('context');
    const oaep = { name: 'RSA-OAEP', label };
    const pair = await subtle.generateKey(rsaAlg('RSA-OAEP', 'SHA-256'), true, ['encrypt', 'decrypt']);
    const spki = hex(await subtle.exportKey('spki', pair.publicKey));
    const page = await js(`(async () => {
      const theirs = await s.importKey('spki', unhex('${spki}'), { name: 'RSA-OAEP', hash: 'SHA-256' }, false, ['encrypt']);
      const k = await s.generateKey({ name: 'RSA-OAEP', hash: 'SHA-256', modulusLength: 2048,
        publicExponent: new Uint8Array([1, 0, 1]) }, true, ['encrypt', 'decrypt']);
      window.oaepKey = k.privateKey;
      return { sealed: hex(await s.encrypt({ name: 'RSA-OAEP', label: te('context') }, theirs, te('to node'))),
        spki: hex(await s.exportKey('spki', k.publicKey)) };
    })()`);
    assert.strictEqual(Buffer.from(await subtle.decrypt(oaep, pair.privateKey, unhex(page.sealed))).toString(), 'to node');
    const mine = await subtle.importKey('spki', unhex(page.spki), { name: 'RSA-OAEP', hash: 'SHA-256' }, true, ['encrypt']);
    const sealed = hex(await subtle.encrypt(oaep, mine, Buffer.from('to the page')));
    assert.strictEqual(await js(`(async () => new TextDecoder().decode(
      await s.decrypt({ name: 'RSA-OAEP', label: te('context') }, oaepKey, unhex('${sealed}'))))()`), 'to the page');
  }
}

// A key Node wraps, the page unwraps, and the other way round.
async function wrapping() {
  const aes = await subtle.generateKey({ name: 'AES-GCM', length: 256 }, true, ['wrapKey', 'unwrapKey']);
  const aesRaw = hex(await subtle.exportKey('raw', aes));
  const signer = await subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign', 'verify']);
  const iv = webcrypto.getRandomValues(new Uint8Array(12));
  const wrapped = hex(await subtle.wrapKey('jwk', signer.privateKey, aes, { name: 'AES-GCM', iv }));
  const page = await js(`(async () => {
    const w = await s.importKey('raw', unhex('${aesRaw}'), 'AES-GCM', false, ['wrapKey', 'unwrapKey']);
    const k = await s.unwrapKey('jwk', unhex('${wrapped}'), w, { name: 'AES-GCM', iv: unhex('${hex(iv)}') },
      { name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign']);
    const sig = hex(await s.sign({ name: 'ECDSA', hash: 'SHA-256' }, k, unhex('${hex(message)}')));
    const iv2 = crypto.getRandomValues(new Uint8Array(12));
    return { sig, iv: hex(iv2), back: hex(await s.wrapKey('pkcs8', k, w, { name: 'AES-GCM', iv: iv2 })) };
  })()`);
  assert.ok(await subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, signer.publicKey, unhex(page.sig), message));
  const back = await subtle.unwrapKey('pkcs8', unhex(page.back), aes, { name: 'AES-GCM', iv: unhex(page.iv) },
    { name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign']);
  const sig = await subtle.sign({ name: 'ECDSA', hash: 'SHA-256' }, back, message);
  assert.ok(await subtle.verify({ name: 'ECDSA', hash: 'SHA-256' }, signer.publicKey, sig, message));
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false });
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page.html loaded');
  js = (code) => win.webContents.mainFrame.executeJavaScript(code);
  await ecdsa();
  await ecdh();
  await rsa();
  await wrapping();
  win.destroy();
});
