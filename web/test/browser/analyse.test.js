// SPDX-License-Identifier: GPL-3.0-or-later
// Analyse in Chromium, as a person uses it at 1366×768: three lines with
// their scores, depths and win/draw/loss figures, the best move's arrow and
// the evaluation's number; a click on a move of a line plays the line to
// it, and the keys step through the moves; the evaluation by term behind a
// toggle, adding up to the total, drawn again for a new position; and links
// that carry a position or a game. Screenshots go to SCREENSHOTS (default
// ../build-wasm/screenshots).
'use strict';
const { describe, before } = require('node:test');
const assert = require('node:assert/strict');
const { browserSession, currentMove, waitForPlacement, waitForStatus } = require('../harness.js');
const { shortGame } = require('../games.js');

describe('Analyse', () => {
  const session = browserSession();
  let page;
  before(async () => {
    page = await session.open();
  });
  const current = () => currentMove(page, 'analyse').then((m) => m.index);

  session.test(
    'the analysis shows three lines with an arrow; a click on a line plays it; keys step through',
    async () => {
      await page.click('#tab-analyse');
      await page.fill('#analyse-fen', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
      await page.selectOption('#analyse-multipv', '3');
      await page.click('#analyse-set');
      await page.waitForFunction(() => {
        const lines = [...document.querySelectorAll('#analyse-lines li')];
        return lines.length === 3 && lines.every((l) => /depth ([6-9]|\d\d)/.test(l.textContent));
      });
      const lines = await page.$$eval('#analyse-lines li', (l) => l.map((x) => x.textContent));
      for (const l of lines) assert.ok(/^[+−]?\d+\.\d\d |^#-?\d+ /.test(l) && / 3\. [KQRBNa-h]/.test(l), `line "${l}"`);
      const wdls = await page.$$eval('#analyse-lines li .wdl', (l) => l.map((x) => x.textContent));
      assert.equal(wdls.length, 3, 'win/draw/loss figures on every line');
      for (const w of wdls) {
        const n = (w.match(/\d+/g) || []).map(Number);
        assert.ok(n.length === 3 && Math.abs(n[0] + n[1] + n[2] - 100) <= 2, `win/draw/loss "${w}"`);
      }
      const arrows = await page.$$eval('#board svg line', (l) => l.length);
      assert.ok(arrows >= 1, 'no best-move arrow');
      const number = await page.$eval('#eval-number', (e) => ({
        text: e.textContent,
        size: parseFloat(getComputedStyle(e).fontSize),
      }));
      assert.ok(
        /^[+−]?\d+\.\d\d$|^#/.test(number.text) && number.size >= 16,
        `evaluation shown as ${JSON.stringify(number)}`
      );
      assert.match(page.url(), /#fen=r1bqkbnr/, 'the address does not carry the position');
      await session.shot(page, 'desktop-analyse.png');
      // The second move of the first line: both moves are played.
      const pv = await page.$$eval('#analyse-lines li:first-child .pv-move', (m) => m.map((x) => x.textContent));
      await page.click('#analyse-lines li:first-child .pv-move:nth-child(2)');
      await page.waitForFunction(() => document.querySelectorAll('#analyse-moves .move.main').length === 2);
      const listed = await page.$$eval('#analyse-moves .move', (m) => m.map((x) => x.textContent));
      assert.ok(listed.length === 2 && listed[1].includes(pv[1]), `the list shows ${listed} for ${pv}`);
      assert.equal(await current(), 1, 'the line is not shown to its second move');
      // The search goes on from the new position (an older search that ends does not stop it).
      await page.waitForFunction(
        () =>
          document.querySelectorAll('#analyse-lines li').length === 3 &&
          /^Analysing: depth ([6-9]|\d\d)/.test(document.getElementById('analyse-status').textContent)
      );
      await page.selectOption('#analyse-multipv', '2');
      await page.waitForFunction(
        () =>
          document.querySelectorAll('#analyse-lines li').length === 2 &&
          /^Analysing: depth ([6-9]|\d\d)/.test(document.getElementById('analyse-status').textContent)
      );
      await page.keyboard.press('ArrowLeft');
      assert.equal(await current(), 0, '← did not go back');
      await page.keyboard.press('Home');
      assert.equal(await current(), -1, 'Home did not go to the start');
      await waitForPlacement(page, 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R');
      await page.keyboard.press('End');
      assert.equal(await current(), 1, 'End did not go to the last move');
      await page.click('#analyse-stop');
      await waitForStatus(page, 'analyse', /^Stopped\.$/, 30000);
    }
  );

  session.test('the analysis shows the evaluation by term behind a toggle, adding up to the total', async () => {
    await page.click('#tab-analyse');
    await page.fill('#analyse-fen', 'r1b2rk1/pp1nqppp/2p1p3/3pP3/2PP4/2N2N2/PP1Q1PPP/R3KB1R b KQ - 0 11');
    await page.click('#analyse-set');
    assert.ok(!(await page.isVisible('#analyse-terms')), 'the breakdown shows before the toggle is opened');
    await page.click('#analyse-terms-box summary');
    await page.waitForFunction(() => document.querySelector('#analyse-terms tr.total'), null, { timeout: 30000 });
    const rows = await page.$$eval('#analyse-terms tr', (r) => r.map((x) => [...x.children].map((c) => c.textContent)));
    const value = (t) => Number(t.replace('−', '-').replace('+', ''));
    const body = rows.slice(1, -1),
      total = rows[rows.length - 1];
    const sum = body.reduce((s, r) => s + Math.round(value(r[3]) * 100), 0);
    assert.ok(
      body.length >= 8 && body[0][0] === 'Material' && sum === Math.round(value(total[3]) * 100),
      `rows ${JSON.stringify(rows)}`
    );
    // The search goes on beside it, and a new position brings its own breakdown.
    await waitForStatus(page, 'analyse', /^Analysing: depth/);
    const before = await page.textContent('#analyse-terms');
    await page.click('#analyse-lines li:first-child .pv-move:nth-child(1)');
    await page.waitForFunction(
      (old) =>
        document.querySelector('#analyse-terms tr.total') &&
        document.getElementById('analyse-terms').textContent !== old,
      before,
      { timeout: 30000 }
    );
    await waitForStatus(page, 'analyse', /^Analysing: depth/);
    await session.shot(page, 'desktop-analyse-terms.png');
    await page.click('#analyse-stop');
    await page.click('#analyse-terms-box summary');
  });

  session.test('a link with a position opens it in Analyse, and one with a game in Review', async () => {
    const fen = '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1';
    const other = await session.open({}, `#fen=${encodeURIComponent(fen)}`);
    try {
      assert.ok(await other.isVisible('#view-analyse'), 'the link does not open Analyse');
      assert.equal(await other.inputValue('#analyse-fen'), fen);
      await waitForPlacement(other, fen);
      await other.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
      // A link to a game made in the review opens it there.
      await other.click('#tab-review');
      await other.fill('#review-pgn', shortGame);
      await other.click('#review-link');
      const link = await other.inputValue('#review-export-text');
      await other.goto('about:blank');
      await other.goto(link);
      await other.waitForFunction(
        (g) => !document.getElementById('view-review').hidden && document.getElementById('review-pgn').value === g,
        shortGame
      );
    } finally {
      await other.close();
    }
  });
});
