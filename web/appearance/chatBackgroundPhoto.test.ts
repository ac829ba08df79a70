import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { StoredUpload } from "../server/storage";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { imageTypeOf, photoFileName, pickPhotoFile, uploadPhoto } from "./chatBackgroundPhoto";

describe("the background photo", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("is chosen from one image file with the five extensions and read through the shell", async () => {
    shell.handle("plugin:dialog|open", () => "/home/u/Pictures/beach.webp");
    shell.handle("plugin:fs|read_file", () => new Uint8Array([1, 2, 3]).buffer);
    const photo = await pickPhotoFile("Image");
    expect(photo).toEqual({ name: "beach.webp", bytes: new Uint8Array([1, 2, 3]) });
    expect(shell.callsOf("plugin:dialog|open")[0]?.args).toEqual({
      multiple: false,
      filters: [{ name: "Image", extensions: ["png", "jpg", "jpeg", "webp", "gif"] }],
    });
    expect(shell.callsOf("plugin:fs|read_file")[0]?.args).toMatchObject({ path: "/home/u/Pictures/beach.webp" });
  });

  it("reads nothing when the chooser is cancelled", async () => {
    shell.handle("plugin:dialog|open", () => null);
    await expect(pickPhotoFile("Image")).resolves.toBeNull();
    expect(shell.callsOf("plugin:fs|read_file")).toEqual([]);
  });

  it.each([
    { path: "/home/u/a.PNG", name: "a.PNG", type: "image/png" },
    { path: "/home/u/b.jpg", name: "b.jpg", type: "image/jpeg" },
    { path: "/home/u/c.jpeg", name: "c.jpeg", type: "image/jpeg" },
    { path: "/home/u/d.webp", name: "d.webp", type: "image/webp" },
    { path: "/home/u/e.gif", name: "e.gif", type: "image/gif" },
    { path: "/home/u/noextension", name: "noextension", type: "application/octet-stream" },
    { path: "/home/u/", name: "chatbg_1700000000000.jpg", type: "image/jpeg" },
  ])("$path is uploaded as $name typed $type", async ({ path, name, type }) => {
    const filename = photoFileName(path, 1_700_000_000_000);
    expect(filename).toBe(name);
    expect(imageTypeOf(filename)).toBe(type);
    const sent: { file: Blob; filename: string }[] = [];
    const upload = (file: Blob, uploaded: string): Promise<StoredUpload> => {
      sent.push({ file, filename: uploaded });
      return Promise.resolve({ path: `files/background/1/${uploaded}` });
    };
    await expect(uploadPhoto({ name: filename, bytes: new Uint8Array([9]) }, upload)).resolves.toBe(
      `files/background/1/${name}`,
    );
    expect(sent.map(({ file, filename: sentName }) => [file.type, file.size, sentName])).toEqual([[type, 1, name]]);
  });
});
