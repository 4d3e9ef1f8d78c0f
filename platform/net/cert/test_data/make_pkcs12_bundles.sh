#!/usr/bin/env bash
# Makes the PKCS #12 bundles of the certificate import tests (run it here;
# the tests do not run it). Each bundle holds a client certificate and its
# key (friendly name "Client A" or "Client B"), then an intermediate
# authority, the root authority that issued it and a further certificate
# that is no authority. Password: "secret". Valid for a century; import does
# not look at validity anyway.
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
o() { openssl "$@" 2>/dev/null; }
days=36500
printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign,cRLSign\n' >"$work/ca.ext"
printf 'basicConstraints=CA:FALSE\n' >"$work/leaf.ext"
o req -x509 -newkey rsa:2048 -nodes -keyout "$work/root.key" -out "$work/root.pem" \
  -days "$days" -subj "/CN=Kestrune Test Root" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=keyCertSign,cRLSign"
issue() {  # name subject issuer extensions
  o req -newkey rsa:2048 -nodes -keyout "$work/$1.key" -out "$work/$1.csr" -subj "/CN=$2"
  o x509 -req -in "$work/$1.csr" -CA "$work/$3.pem" -CAkey "$work/$3.key" \
    -set_serial "0x$(openssl rand -hex 8)" -out "$work/$1.pem" -days "$days" -extfile "$work/$4"
}
issue inter "Kestrune Test Intermediate" root ca.ext
issue other "Kestrune Test Other Leaf" root leaf.ext
cat "$work/inter.pem" "$work/root.pem" "$work/other.pem" >"$work/chain.pem"
for client in a b; do
  name="Client $(echo "$client" | tr a-z A-Z)"
  issue "client-$client" "Kestrune Test $name" inter leaf.ext
  o pkcs12 -export -inkey "$work/client-$client.key" -in "$work/client-$client.pem" \
    -certfile "$work/chain.pem" -name "$name" -passout pass:secret \
    -out "bundle_$client.p12"
done
