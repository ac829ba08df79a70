// Opening a web page in the desktop's browser. Answers whether it opened,
// for the callers that show a message when it did not.
import { openUrl } from "../shell/opener";

export async function openExternal(url: string): Promise<boolean> {
  try {
    await openUrl(url);
    return true;
  } catch (error) {
    console.error("openExternal failed:", error);
    return false;
  }
}
