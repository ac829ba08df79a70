// The settings panel as the real-program tests drive it: a category opened
// from the settings tab, its rows found by their label, switches read and
// flipped, and the dialogs' buttons.
import { waitInPage } from "./appShell.js";
import type { WebDriverSession } from "./webdriver.js";

/** Opens the settings tab and one of its categories; waits until the panel shows it. */
export async function openSettingsCategory(driven: WebDriverSession, category: string): Promise<void> {
  await waitInPage(
    driven,
    `const tab = document.querySelector('.sidebar-tab[data-tab="settings"]');
     if (tab === null) return false;
     if (!tab.classList.contains("active")) tab.click();
     const item = document.querySelector('.settings-menu-item[data-category="' + arguments[0] + '"]');
     if (item === null) return false;
     if (!item.classList.contains("active")) item.click();
     return item.classList.contains("active") && document.querySelector(".settings-panel-content") !== null;`,
    `the settings category ${category}`,
    { args: [category] },
  );
}

/** Clicks the first element matching `selector` whose text is `text`, once there is one. */
export async function clickText(driven: WebDriverSession, selector: string, text: string): Promise<void> {
  await waitInPage(
    driven,
    `const element = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent === arguments[1]);
     if (element === undefined || element.disabled) return false;
     element.click();
     return true;`,
    `"${text}" in ${selector}`,
    { args: [selector, text] },
  );
}

/** Clicks the panel's navigation row whose label is `label`. */
export function clickActionRow(driven: WebDriverSession, label: string): Promise<void> {
  return waitInPage(
    driven,
    `const row = [...document.querySelectorAll(".settings-panel .settings-action-row")]
       .find((r) => r.querySelector(".settings-action-label")?.textContent === arguments[0]);
     if (row === undefined) return false;
     row.click();
     return true;`,
    `the row "${label}"`,
    { args: [label] },
  );
}

export interface SwitchState {
  on: boolean;
  description: string;
}

/** The switch row whose label is `label`; null while it is not shown. */
export async function readSwitch(driven: WebDriverSession, label: string): Promise<SwitchState | null> {
  return (await driven.executeSync(
    `const row = [...document.querySelectorAll(".settings-panel .settings-toggle-row")]
       .find((r) => r.querySelector(".settings-toggle-label")?.textContent === arguments[0]);
     if (row === undefined) return null;
     return { on: row.querySelector("input").checked, description: row.querySelector(".settings-dev-desc")?.textContent ?? "" };`,
    [label],
  )) as SwitchState | null;
}

/** Waits until the switch `label` reads `on`; answers its state. */
export function waitForSwitch(driven: WebDriverSession, label: string, on: boolean): Promise<SwitchState> {
  return waitInPage<SwitchState>(
    driven,
    `const row = [...document.querySelectorAll(".settings-panel .settings-toggle-row")]
       .find((r) => r.querySelector(".settings-toggle-label")?.textContent === arguments[0]);
     const input = row?.querySelector("input");
     if (input == null || input.checked !== arguments[1]) return null;
     return { on: input.checked, description: row.querySelector(".settings-dev-desc")?.textContent ?? "" };`,
    `the switch "${label}" ${on ? "on" : "off"}`,
    { args: [label, on] },
  );
}

/** Flips the switch `label` as a click on it would. */
export async function flipSwitch(driven: WebDriverSession, label: string): Promise<void> {
  await waitInPage(
    driven,
    `const row = [...document.querySelectorAll(".settings-panel .settings-toggle-row")]
       .find((r) => r.querySelector(".settings-toggle-label")?.textContent === arguments[0]);
     const input = row?.querySelector("input");
     if (input == null || input.disabled) return false;
     input.click();
     return true;`,
    `the switch "${label}"`,
    { args: [label] },
  );
}

/** The message of the topmost confirmation or notice, once one shows `text`. */
export function waitForNotice(driven: WebDriverSession, text: string): Promise<true> {
  return waitInPage<true>(
    driven,
    `return [...document.querySelectorAll(".confirm-modal-message")].some((m) => m.textContent === arguments[0]);`,
    `the notice "${text}"`,
    { args: [text] },
  );
}
