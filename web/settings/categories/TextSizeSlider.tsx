// The text size: dragging moves only the label and the dots; the page
// zoom changes when the pointer or key is released or focus leaves, so
// the slider does not jump under the pointer while the page rescales.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { FONT_SCALES, getFontScale, setFontScale, snapFontScale } from "../../appearance/fontScale";
import { textSizeLabelKey } from "../preferences";

export function TextSizeSlider() {
  const { t } = useTranslation();
  const [step, setStep] = useState(() => Math.max(0, FONT_SCALES.indexOf(snapFontScale(getFontScale()))));
  const applied = useRef(step);
  const scale = FONT_SCALES[step] ?? 1;

  const apply = () => {
    if (applied.current === step) return;
    applied.current = step;
    setFontScale(scale);
  };

  return (
    <div className="settings-font-size">
      <div className="settings-font-labels">
        <span className="settings-font-sample">{t("sidebar.fontSample")}</span>
        <span className="settings-font-size-label">{t(textSizeLabelKey(scale))}</span>
        <span className="settings-font-sample large">{t("sidebar.fontSample")}</span>
      </div>
      <input
        className="settings-font-slider"
        type="range"
        min={0}
        max={FONT_SCALES.length - 1}
        step={1}
        value={step}
        aria-label={t("sidebar.fontSize")}
        onChange={(event) => setStep(Number(event.target.value))}
        onPointerUp={apply}
        onKeyUp={apply}
        onBlur={apply}
      />
      <div className="settings-font-steps">
        {FONT_SCALES.map((value, index) => (
          <span key={value} className={index <= step ? "settings-font-step-dot active" : "settings-font-step-dot"} />
        ))}
      </div>
    </div>
  );
}
