// @vitest-environment happy-dom
// A thumbnail's three looks (spinner, picture, retry mark), the retry with a
// fresh image element that does not reach the cell's own click, and an
// image the engine already had complete when it was shown.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { MediaThumb } from "./MediaThumb";

const image = () => one<HTMLImageElement>(".media-thumb-image");
const fire = (type: string) =>
  act(() => {
    image().dispatchEvent(new Event(type));
  });
const look = () => ({
  visible: image().style.visibility === "visible",
  spinner: document.querySelector(".media-thumb-spinner") !== null,
  retry: document.querySelector(".media-thumb-error")?.getAttribute("title") ?? null,
});

beforeAll(async () => {
  await initTranslator("en");
});
// happy-dom calls every image complete at once; an engine does so only
// once it has the picture (or gave up on it).
let complete = false;
beforeEach(() => {
  complete = false;
  vi.spyOn(HTMLImageElement.prototype, "complete", "get").mockImplementation(() => complete);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("MediaThumb", () => {
  it("loads lazily behind a spinner and shows the picture once loaded", () => {
    render(<MediaThumb src="https://storage.test/a.webp" />);
    expect([image().loading, look()]).toEqual(["lazy", { visible: false, spinner: true, retry: null }]);
    fire("load");
    expect(look()).toEqual({ visible: true, spinner: false, retry: null });
  });

  it("retries a failed thumbnail with a new image element without opening the cell", () => {
    const onCell = vi.fn();
    render(
      <button type="button" onClick={onCell}>
        <MediaThumb src="https://storage.test/a.webp" />
      </button>,
    );
    const first = image();
    fire("error");
    expect(look()).toEqual({ visible: false, spinner: false, retry: "Retry" });

    click(one(".media-thumb-error"));
    expect(onCell).not.toHaveBeenCalled();
    expect(image()).not.toBe(first);
    expect(look()).toEqual({ visible: false, spinner: true, retry: null });
    fire("load");
    expect(look().visible).toBe(true);
  });

  it.each([
    { width: 240, expected: { visible: true, spinner: false, retry: null } },
    { width: 0, expected: { visible: false, spinner: false, retry: "Retry" } },
  ])("counts an image complete from the cache by its width ($width)", ({ width, expected }) => {
    complete = true;
    vi.spyOn(HTMLImageElement.prototype, "currentSrc", "get").mockReturnValue("https://storage.test/a.webp");
    vi.spyOn(HTMLImageElement.prototype, "naturalWidth", "get").mockReturnValue(width);
    render(<MediaThumb src="https://storage.test/a.webp" />);
    expect(look()).toEqual(expected);
  });
});
