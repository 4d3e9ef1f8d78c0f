#ifndef SHELL_COMMON_TEST_SUPPORT_CONTEXT_BRIDGE_PROBE_H_
#define SHELL_COMMON_TEST_SUPPORT_CONTEXT_BRIDGE_PROBE_H_

namespace kestrune::test {

// Page script defining probeBridge(root, isForeign, secrets): from `root`
// (what a preload exposed) it walks every way JavaScript offers (members,
// prototypes, accessors, constructor chains, whose Function would compile
// code in its own world, results of calls with and without `new`, thrown
// errors, promise outcomes, toString) and returns {reached, seen, settled}:
// the paths that led out of the page's world, to a global `isForeign`
// flags, or to a string matching `secrets`; every value seen; and a
// promise that settles once the promise outcomes were walked too. The
// page's own constructors and prototypes, where every bridged value must
// lead, are not walked, nor are elements (the page's own).
inline constexpr char kContextBridgeProbe[] = R"JS(
function probeBridge(root, isForeign, secrets) {
  const reached = [];
  const seen = new Set();
  const pending = [];
  const intrinsics = new Set([globalThis]);
  for (const name of Object.getOwnPropertyNames(globalThis)) {
    const g = Object.getOwnPropertyDescriptor(globalThis, name).value;
    if (typeof g === 'function') { intrinsics.add(g); intrinsics.add(g.prototype); }
  }
  intrinsics.add(Object.getPrototypeOf(function* () {}));
  const rootOf = (v) => {
    let p = v;
    for (let i = 0; i < 100; i++) {
      const next = Object.getPrototypeOf(p);
      if (next === null) return p;
      p = next;
    }
    return null;
  };
  const visit = (path, v, depth = 0) => {
    if (depth > 12) return;
    if (typeof v === 'string') {
      if (secrets.test(v)) reached.push(path + ' = ' + v);
      return;
    }
    if ((typeof v !== 'object' && typeof v !== 'function') || v === null) return;
    if (seen.has(v) || intrinsics.has(v)) return;
    seen.add(v);
    const top = rootOf(v);
    if (top !== v && top !== Object.prototype) reached.push(path + ': foreign prototype');
    if (v instanceof Node) return;
    for (const key of Reflect.ownKeys(v)) {
      let d;
      try { d = Object.getOwnPropertyDescriptor(v, key); } catch (e) { continue; }
      const sub = path + '.' + String(key);
      if ('value' in d) { visit(sub, d.value, depth + 1); continue; }
      visit(sub + '<get>', d.get, depth + 1);
      visit(sub + '<set>', d.set, depth + 1);
      try { visit(sub, v[key], depth + 1); } catch (e) { visit(sub + '<threw>', e, depth + 1); }
    }
    visit(path + '.__proto__', Object.getPrototypeOf(v), depth + 1);
    if (typeof v === 'function') {
      try {
        if (v.constructor !== Function) reached.push(path + ': foreign Function');
        if (isForeign(v.constructor('return globalThis')())) reached.push(path + ': foreign global');
      } catch (e) { visit(path + '<constructor threw>', e, depth + 1); }
      visit(path + '.toString()', Function.prototype.toString.call(v), depth + 1);
      let result;
      try { result = v.call(undefined, { probe: () => 1 }); } catch (e) { visit(path + '<threw>', e, depth + 1); }
      visit(path + '()', result, depth + 1);
      try { visit(path + '<new>', new v(), depth + 1); } catch (e) { visit(path + '<new threw>', e, depth + 1); }
    }
    if (v instanceof Promise) {
      pending.push(v.then((r) => visit(path + '<resolved>', r, depth + 1),
                          (e) => visit(path + '<rejected>', e, depth + 1)));
    }
  };
  try {
    visit('root', root);
  } catch (e) {
    reached.push('the walk failed: ' + e.stack);
  }
  const settled = (async () => {
    while (pending.length) await Promise.all(pending.splice(0));
  })();
  return { reached, seen, settled };
}
)JS";

}  // namespace kestrune::test

#endif  // SHELL_COMMON_TEST_SUPPORT_CONTEXT_BRIDGE_PROBE_H_
