// The way out when the program cannot install an update itself: the
// release's page, or the web site's download page, in the desktop's browser.
import { downloadPageUrl, releaseUrl } from "./releaseUrl";

/** Opens `url` when it is an http(s) URL, else the download page; never fails. */
export async function openDownloadPage(url?: string): Promise<void> {
  const target = releaseUrl(url) ?? downloadPageUrl();
  try {
    const opener = await import("../../shell/opener");
    await opener.openUrl(target);
  } catch (error) {
    console.warn("[Updater] openUrl failed, fallback to window.open:", error);
    try {
      window.open(target, "_blank", "noopener");
    } catch (openError) {
      console.warn("[Updater] window.open failed:", openError);
    }
  }
}
