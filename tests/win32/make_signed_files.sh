#!/usr/bin/env bash
# Makes the files the installer signature test checks, from any Windows program: OUT/unsigned.exe,
# OUT/signed.exe (by a throwaway publisher), OUT/tampered.exe (one byte of the signed content
# flipped), OUT/foreign.exe (by another throwaway signer) and OUT/publisher.cer (DER), the
# publisher's certificate the test trusts for its own run. Usage: make_signed_files.sh PROGRAM OUT
set -euo pipefail
program=$1 out=$2
mkdir -p "$out"
cd "$out"

# A self-signed code-signing certificate with its key, named by its subject.
make_signer() { # name subject
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "$2" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -addext "basicConstraints=critical,CA:FALSE" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
make_signer publisher "/C=CN/O=Nuonuo Test/CN=Nuonuo Test Publisher"
make_signer foreign "/C=CN/O=Someone Else/CN=Someone Else"
openssl x509 -in publisher.pem -outform DER -out publisher.cer

cp "$program" unsigned.exe
sign() { # key-name output
  rm -f "$2"
  osslsigncode sign -certs "$1.pem" -key "$1.key" -h sha256 -n "nuonuo test" \
    -in unsigned.exe -out "$2" >/dev/null
}
sign publisher signed.exe
sign foreign foreign.exe

# A byte of the DOS stub's text: covered by the signature, harmless to the program.
cp signed.exe tampered.exe
byte=$(od -An -tu1 -j 78 -N 1 tampered.exe | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of=tampered.exe bs=1 seek=78 conv=notrunc 2>/dev/null
rm -f ./*.key
