(function(){
 var box=document.getElementById('detail');
 function show(e){var c=e.target.closest&&e.target.closest('td.v');if(c)box.textContent=c.title;}
 document.addEventListener('click',show);
})();
