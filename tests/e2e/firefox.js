// Headless Firefox (Debian's firefox-esr) driven by puppeteer-core over WebDriver BiDi, in the shape
// chromium.js gives Chromium: launchBrowser() resolves to { browser, close }, browser.newPage().
'use strict';
const puppeteer = require('puppeteer-core');

// Plain host candidates rather than mDNS names; media plays without a gesture. Firefox's own H.264
// plugin is fetched at run time and cannot be here: these let it decode H.264 with the system's
// libavcodec instead.
const prefs = {
  'media.peerconnection.ice.obfuscate_host_addresses': false,
  'media.autoplay.default': 0,
  'media.webrtc.hw.h264.enabled': true,
  'gfx.blacklist.webrtc.hw.acceleration.h264': 1,
  'media.navigator.mediadatadecoder_h264_enabled': true,
  'media.gmp-manager.updateEnabled': false,
};

async function launchBrowser() {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    protocol: 'webDriverBiDi',
    extraPrefsFirefox: prefs,
    timeout: 30000,
  });
  return { browser, close: () => browser.close() };
}

module.exports = { launchBrowser };
