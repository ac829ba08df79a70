// minisign signatures made with the stand-in's test key, in the prehashed
// form ("ED"): Ed25519 over the BLAKE2b-512 hash of the file, plus the
// global signature over the signature and the trusted comment. Only
// unencrypted secret keys (`minisign -G -W`) are read.
import { createHash, createPrivateKey, sign, type KeyObject } from "node:crypto";

export interface SigningKey {
  keyId: Buffer;
  privateKey: KeyObject;
}

// DER prefix of a PKCS #8 Ed25519 private key; the 32-byte seed follows.
const PKCS8_ED25519 = Buffer.from("302e020100300506032b657004220420", "hex");

/** Reads the text of a minisign secret-key file. */
export function parseSecretKey(text: string): SigningKey {
  const lines = text.split(/\r?\n/).filter((line) => line.length > 0);
  const encoded = lines[1];
  if (lines.length !== 2 || encoded === undefined || !lines[0]?.startsWith("untrusted comment: ")) {
    throw new Error("not a minisign secret-key file");
  }
  const bytes = Buffer.from(encoded, "base64");
  // "Ed", kdf (2), checksum algorithm (2), salt (32), opslimit (8), memlimit (8),
  // key id (8), secret key (64: seed then public key), checksum (32).
  if (bytes.length !== 158 || bytes.toString("latin1", 0, 2) !== "Ed") throw new Error("not an Ed25519 minisign key");
  if (bytes.readUInt16BE(2) !== 0)
    throw new Error("the secret key is encrypted; the stand-in reads only unencrypted keys");
  const keyId = Buffer.from(bytes.subarray(54, 62));
  const seed = bytes.subarray(62, 94);
  const privateKey = createPrivateKey({ key: Buffer.concat([PKCS8_ED25519, seed]), format: "der", type: "pkcs8" });
  return { keyId, privateKey };
}

/** The .minisig text for `content`. */
export function signFile(key: SigningKey, content: Buffer, trustedComment: string): string {
  if (/[\r\n]/.test(trustedComment)) throw new Error("the trusted comment must be one line");
  const hash = createHash("blake2b512").update(content).digest();
  const signature = sign(null, hash, key.privateKey);
  const global = sign(null, Buffer.concat([signature, Buffer.from(trustedComment, "utf8")]), key.privateKey);
  return [
    "untrusted comment: signature from the Halvoren test key (update stand-in)",
    Buffer.concat([Buffer.from("ED", "latin1"), key.keyId, signature]).toString("base64"),
    `trusted comment: ${trustedComment}`,
    global.toString("base64"),
    "",
  ].join("\n");
}
