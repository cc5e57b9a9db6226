// Draws the report's charts with Chart.js from the figures the page carries (labels already in the page's
// language); each canvas then tells what it holds (data-values: the sum of the values Chart.js was given)
// and how much of it is drawn (data-painted: pixels not blank).
(function () {
  var data = JSON.parse(document.getElementById("chart-data").textContent);
  var palette = ["#2f6fb5", "#c2571a", "#3b8a3e", "#8e44ad", "#b8860b", "#16818f", "#a33a3a", "#5d6d7e"];
  // Numbers on the axes as the page's language writes them ("30.000" in German).
  var common = {animation: false, responsive: false, locale: document.documentElement.lang,
                plugins: {legend: {position: "bottom"}}};
  function made(id, config) {
    var canvas = document.getElementById(id);
    if (!canvas) return;
    var chart = new Chart(canvas, config);
    var sum = 0;
    chart.data.datasets.forEach(function (d) { d.data.forEach(function (v) { sum += v; }); });
    canvas.setAttribute("data-values", String(sum));
    var pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    var painted = 0;
    for (var i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) painted++;
    canvas.setAttribute("data-painted", String(painted));
  }
  function bars(id, list, colour, across) {
    made(id, {type: "bar", data: {labels: list.map(function (f) { return f.label; }),
        datasets: [{label: data.keys, data: list.map(function (f) { return f.keys; }), backgroundColor: colour}]},
      options: Object.assign({}, common, {indexAxis: across ? "y" : "x", plugins: {legend: {display: false}},
        scales: across ? {x: {beginAtZero: true, ticks: {precision: 0}}}
                       : {y: {beginAtZero: true, ticks: {precision: 0}}}})});
  }
  made("per-period", {type: "bar", data: {labels: data.periods, datasets: data.stations.map(function (s, i) {
      return {label: s, data: data.issuedPerPeriod[s], backgroundColor: palette[i % palette.length]};
    })}, options: Object.assign({}, common, {scales: {x: {stacked: true},
      y: {stacked: true, beginAtZero: true, ticks: {precision: 0}}}})});
  bars("by-step", data.steps, "#c2571a", true);
  bars("by-advice", data.advice, "#8a5a00", true);
  bars("by-code", data.codes, "#a33a3a", false);
  bars("time-per-key", data.bins, "#2f6fb5", false);
  document.body.setAttribute("data-charts", "drawn");
})();
