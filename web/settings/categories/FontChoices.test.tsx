// @vitest-environment happy-dom
/**
 * The font buttons over a scripted loader: a download in progress
 * disables its button, a failed one keeps its mark until a font is chosen
 * again.
 */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { cleanup, click, render } from "../../widgets/testing/render";

const loads = new Map<string, (ready: boolean) => void>();

vi.mock("../../appearance/fonts", () => ({
  getFontKey: () => "default",
  isFontReady: (font: { bundled: boolean }) => font.bundled,
  fontPreviewStyle: () => ({}),
  chooseFont: (key: string) => new Promise<boolean>((resolve) => loads.set(key, resolve)),
}));

const { FontChoices } = await import("./FontChoices");

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  loads.clear();
});

function buttons(): HTMLButtonElement[] {
  return [...document.querySelectorAll<HTMLButtonElement>(".settings-theme-btn")];
}

function shown() {
  return buttons().map((button) => ({
    active: button.classList.contains("active"),
    disabled: button.disabled,
    state: button.querySelector(".settings-font-state")?.textContent ?? "",
  }));
}

function lastChosen(): string {
  return [...loads.keys()].at(-1) ?? "";
}

async function answer(key: string, ready: boolean): Promise<void> {
  await act(async () => {
    loads.get(key)?.(ready);
    await Promise.resolve();
  });
}

describe("font choices", () => {
  it("a failed download keeps its mark until a font is chosen again", async () => {
    render(<FontChoices />);
    expect(buttons().length).toBeGreaterThanOrEqual(2);
    const downloadable = buttons().findIndex((button) => !button.classList.contains("active"));
    click(buttons()[downloadable]);
    expect(shown()[downloadable]).toEqual({ active: true, disabled: true, state: " · Downloading..." });
    await answer(lastChosen(), false);
    expect(shown()[downloadable]).toEqual({ active: true, disabled: false, state: " · Download failed" });

    click(buttons()[0]);
    await answer("default", true);
    expect(shown()[downloadable]).toEqual({ active: false, disabled: false, state: "" });
    expect(shown()[0]?.active).toBe(true);
  });
});
