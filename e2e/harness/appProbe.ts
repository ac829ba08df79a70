// What the main window's root hands to the areas it plugs in, seen from a
// real-program test: the root's app context is found through React's fiber
// of a rendered element, and one of its seams is wrapped so each call's
// arguments are kept in the page (the seam still runs as before).
import type { WebDriverSession } from "./webdriver.js";

const WRAP_SCRIPT = `
const [name, anchor] = arguments;
const element = document.querySelector(anchor);
if (element === null) return "no element " + anchor;
const key = Object.keys(element).find((each) => each.startsWith("__reactFiber$"));
let fiber = key === undefined ? null : element[key];
while (fiber !== null && !(fiber.memoizedProps?.value?.seams && fiber.memoizedProps.value.stores)) fiber = fiber.return;
if (fiber === null) return "no app context above " + anchor;
const seams = fiber.memoizedProps.value.seams;
const calls = [];
window.__seamCalls = { ...window.__seamCalls, [name]: calls };
const original = seams[name];
seams[name] = (...args) => {
  calls.push(args);
  return original(...args);
};
return "";
`;

/** Starts keeping the arguments of every call of the root's seam `name` (found from the element at `anchor`). */
export async function recordSeam(driven: WebDriverSession, name: string, anchor = ".sidebar"): Promise<void> {
  const failure = await driven.executeSync(WRAP_SCRIPT, [name, anchor]);
  if (failure !== "") throw new Error(`cannot record the seam ${name}: ${String(failure)}`);
}

/** The arguments of each call of seam `name` since recordSeam. */
export async function seamCalls(driven: WebDriverSession, name: string): Promise<unknown[][]> {
  return (await driven.executeSync(`return window.__seamCalls?.[arguments[0]] ?? [];`, [name])) as unknown[][];
}
