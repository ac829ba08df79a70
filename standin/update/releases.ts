// The artefact folder of the update stand-in: Debian packages named as
// dpkg-deb names them (<package>_<version>_<arch>.deb), each with a .minisig
// file beside it. Missing or outdated signatures are made with the test key.
import { readFile, readdir, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { signFile, type SigningKey } from "./minisign.ts";

export interface Artefact {
  file: string;
  version: string;
  /** The Debian architecture ("amd64"). */
  debArch: string;
  mtime: Date;
}

const ARTEFACT_NAME = /^[a-z0-9][a-z0-9.+-]*_([0-9A-Za-z.+~-]+)_([a-z0-9]+)\.deb$/;

// The update server's architecture names and Debian's.
const DEB_ARCH: Record<string, string> = { x86_64: "amd64", aarch64: "arm64", i686: "i386", armv7: "armhf" };

export function debArchOf(arch: string): string | undefined {
  return DEB_ARCH[arch];
}

export function isArtefactName(name: string): boolean {
  return ARTEFACT_NAME.test(name);
}

interface Version {
  core: [number, number, number];
  pre: string[];
}

const SEMVER = /^(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$/;

export function parseVersion(text: string): Version | null {
  const match = SEMVER.exec(text);
  if (match === null) return null;
  return {
    core: [Number(match[1]), Number(match[2]), Number(match[3])],
    pre: match[4] === undefined ? [] : match[4].split("."),
  };
}

/** Semantic-version precedence: negative when a is older than b. */
export function compareVersions(a: Version, b: Version): number {
  for (let i = 0; i < 3; i++) if (a.core[i] !== b.core[i]) return (a.core[i] ?? 0) - (b.core[i] ?? 0);
  if (a.pre.length === 0 || b.pre.length === 0) return (a.pre.length === 0 ? 1 : 0) - (b.pre.length === 0 ? 1 : 0);
  for (let i = 0; i < Math.min(a.pre.length, b.pre.length); i++) {
    const x = a.pre[i] ?? "";
    const y = b.pre[i] ?? "";
    const xn = /^[0-9]+$/.test(x);
    const yn = /^[0-9]+$/.test(y);
    if (xn && yn && x !== y) return BigInt(x) < BigInt(y) ? -1 : 1;
    if (xn !== yn) return xn ? -1 : 1;
    if (x !== y) return x < y ? -1 : 1;
  }
  return a.pre.length - b.pre.length;
}

export async function listArtefacts(dir: string): Promise<Artefact[]> {
  let names: string[];
  try {
    names = await readdir(dir);
  } catch {
    return [];
  }
  const artefacts: Artefact[] = [];
  for (const file of names) {
    const match = ARTEFACT_NAME.exec(file);
    if (match === null || parseVersion(match[1] ?? "") === null) continue;
    artefacts.push({
      file,
      version: match[1] ?? "",
      debArch: match[2] ?? "",
      mtime: (await stat(path.join(dir, file))).mtime,
    });
  }
  return artefacts;
}

/** The newest artefact for `debArch` that is newer than `current`, or null. */
export function newestAbove(artefacts: Artefact[], debArch: string, current: Version): Artefact | null {
  let best: Artefact | null = null;
  for (const artefact of artefacts) {
    const version = parseVersion(artefact.version);
    if (version === null || artefact.debArch !== debArch || compareVersions(version, current) <= 0) continue;
    if (best === null || compareVersions(version, parseVersion(best.version) ?? version) > 0) best = artefact;
  }
  return best;
}

/** The .minisig text of an artefact, signed now when it is missing or older than the artefact. */
export async function signatureOf(dir: string, artefact: Artefact, key: SigningKey): Promise<string> {
  const sigPath = path.join(dir, `${artefact.file}.minisig`);
  try {
    if ((await stat(sigPath)).mtime >= artefact.mtime) return await readFile(sigPath, "utf8");
  } catch {
    // not signed yet
  }
  const content = await readFile(path.join(dir, artefact.file));
  const comment = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${artefact.file}\thashed`;
  const text = signFile(key, content, comment);
  await writeFile(sigPath, text);
  return text;
}
